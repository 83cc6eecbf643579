// A Windows program started from Explorer (a double click, a disc image dropped on it)
// runs in a console of its own, which closes when the run ends: it waits for Enter
// after its last line, so that its user reads how the run ended. Never where the console
// was there before it or standard input is not the console. Wine opens no such console:
// the tests' build stands in for Explorer through the count of the console's processes.
#include <gtest/gtest.h>

#include "pack_support.h"
#include "tool_runner.h"

using namespace e2e;

namespace {

TEST(Console, AWindowOfItsOwnWaitsForEnter) {
    if (!under_wine()) GTEST_SKIP() << "only Windows opens a console of a program's own";
    const std::string pause = "Press Enter to close this window\n";
    const struct {
        const char* processes;
        const char* input_is_console;
        bool waits;
    } cases[] = {{"1", "1", true}, {"2", "1", false}, {"1", "0", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.processes) + " processes, input console " + c.input_is_console);
        for (const std::string& program : {tool_executable(), pack_executable()}) {
            SCOPED_TRACE(program);
            for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{{"--version"}, {"--bad"}}) {
                tool_run plain;
                const run_result expected = plain.run_as(program, args);
                tool_run t;
                t.set_env("TIVOKA_CONSOLE_PROCESSES", c.processes);
                t.set_env("TIVOKA_INPUT_IS_CONSOLE", c.input_is_console);
                const run_result r = t.run_as(program, args);
                EXPECT_EQ(r.status, expected.status);
                EXPECT_EQ(r.out, expected.out);
                EXPECT_EQ(r.err, expected.err + (c.waits ? console(pause) : ""));
            }
        }
    }
}

}  // namespace

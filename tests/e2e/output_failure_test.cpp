// Output files that cannot be created or written end the run with status 1 and leave
// no incomplete file behind.
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "archive_builder.h"
#include "tool_runner.h"

namespace fs = std::filesystem;
using namespace e2e;

namespace {

sample::bytes archive_with(const sample::bytes& record, int n = 0) {
    sample::archive a;
    a.records[n] = record;
    return a.build();
}

const sample::bytes INDEXED = sample::standard_record(2, 2, 8, {0x7FFF}, {0, 0, 0, 0});
const sample::bytes DIRECT = sample::direct_record(2, 2, {1, 2, 3, 4});

TEST(OutputFailures, CreationFailsWhereADirectoryHasTheName) {
    struct {
        sample::bytes record;
        const char* format;
    } cases[] = {
        {INDEXED, "file create errror.[%s]\n"},  // each writer has its own message
        {DIRECT, "file create error![%s]\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        tool_run t;
        t.put_archive(archive_with(c.record));
        fs::create_directory(t.output_dir() + "/CGKWZ000.BMP");
        run_result r = t.run({"D"});
        char message[512];
        std::snprintf(message, sizeof message, c.format, printed_name(t, "CGKWZ000.BMP").c_str());
        EXPECT_EQ(r.out, console(std::string("1550\r") + message));
        EXPECT_EQ(tool_messages(r.err), "tivoka: cannot create " + printed_name(t, "CGKWZ000.BMP") +
                                            (under_wine() ? ": Permission denied\n" : ": Is a directory\n") + summary(0, 1551));
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(fs::is_directory(t.output_dir() + "/CGKWZ000.BMP"));
        EXPECT_EQ(t.output_files(), std::vector<std::string>{"CGKWZ000.BMP"});
    }
}

// Root may write anywhere, so the tool runs as an unprivileged user here.
TEST(OutputFailures, OutputDirectoryNotWritable) {
    if (under_wine()) GTEST_SKIP() << "the Wine prefix belongs to the user running the tests";
    tool_run t;
    t.put_archive(archive_with(INDEXED));
    fs::permissions(t.root(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(t.disc_dir('D'), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(t.disc_dir('D') + "/CG.KWZ", fs::perms::owner_read | fs::perms::others_read);
    fs::permissions(t.output_dir(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                        fs::perms::others_exec);
    run_result r = geteuid() == 0 ? t.run_as_nobody({"D"}) : t.run({"D"});
    EXPECT_EQ(r.out, "1550\rfile create errror.[CGKWZ000.BMP]\n");
    EXPECT_EQ(r.err, "tivoka: cannot create CGKWZ000.BMP: Permission denied\n" + summary(0, 1551));
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(t.output_files().empty());
}

}  // namespace

// -j N: PNG files encoded on several cores. Whatever N, a run says exactly what it says
// on one core, in the same order, ends with the same status and writes the same files
// byte for byte: on the sample archive with its frames and gallery, on archives cut
// short, and where a file cannot be made, after which no later file appears.
#include <filesystem>

#include <gtest/gtest.h>

#include "archive_builder.h"
#include "disc_support.h"
#include "tool_runner.h"

namespace fs = std::filesystem;
using namespace e2e;

namespace {

struct whole_run {
    run_result result;
    std::map<std::string, sample::bytes> files;
};

// The run's own output folder, where a message names it (a Windows build's paths), as
// OUT, so that runs in different folders compare.
std::string without_folder(std::string text, const std::string& folder) {
    for (size_t at; !folder.empty() && (at = text.find(folder)) != std::string::npos;) text.replace(at, folder.size(), "OUT");
    return text;
}

whole_run run_with(const sample::bytes& archive, std::vector<std::string> args, const std::string& blocked = "") {
    tool_run t;
    t.put_archive(archive);
    if (!blocked.empty()) fs::create_directory(t.output_dir() + "/" + blocked);
    args.push_back("D");
    whole_run out{t.run(args), {}};
    out.result.out = without_folder(out.result.out, tool_path(t.output_dir()));
    out.result.err = without_folder(out.result.err, tool_path(t.output_dir()));
    for (const auto& name : t.output_files()) out.files[name] = t.output(name);
    return out;
}

void expect_same(const whole_run& one, const whole_run& several) {
    EXPECT_EQ(several.result.out, one.result.out);
    EXPECT_EQ(several.result.err, one.result.err);
    EXPECT_EQ(several.result.status, one.result.status);
    ASSERT_EQ(several.files.size(), one.files.size());
    for (const auto& [name, bytes] : one.files) {
        ASSERT_TRUE(several.files.count(name)) << name;
        EXPECT_TRUE(several.files.at(name) == bytes) << name << " differs";
    }
}

TEST(Jobs, EveryCountAsOneCore) {
    tool_run scratch;
    const sample::bytes archive = sample::read_file(sample_archive(scratch));
    sample::bytes cut(archive.begin(), archive.begin() + long(archive.size() / 2));
    sample::bytes index_cut(archive.begin(), archive.begin() + 112 + 8 * 900);
    struct {
        std::string what;
        const sample::bytes& archive;
        std::vector<std::string> args;
        std::string blocked;  // a directory where this file would go
    } cases[] = {
        {"the sample, with frames and the gallery", archive, {"--png", "--frames", "--gallery"}, ""},
        {"the sample, with animations", archive, {"--png", "--frames", "--animate"}, ""},
        {"cut in the middle", cut, {"--png", "--frames"}, ""},
        {"cut inside the index", index_cut, {"--png"}, ""},
        {"a file that cannot be made", archive, {"--png", "--frames"}, "CGKWZ2B5.PNG"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> one_core = c.args;
        one_core.insert(one_core.begin(), "-j1");
        const whole_run one = run_with(c.archive, one_core, c.blocked);
        if (!c.blocked.empty()) {
            // Nothing of a later entry was written.
            for (const auto& [name, bytes] : one.files) EXPECT_LE(name.substr(0, 8), "CGKWZ2B5") << name;
            EXPECT_EQ(one.result.status, 1);
        }
        for (const char* jobs : {"-j2", "--jobs=3", "-j8"}) {
            SCOPED_TRACE(jobs);
            std::vector<std::string> several = c.args;
            several.insert(several.begin(), jobs);
            expect_same(one, run_with(c.archive, several, c.blocked));
        }
    }
}

// The archive is read once whatever the cores: the bytes the tool reads from it with
// -j 8 are those it reads with -j 1.
TEST(Jobs, TheArchiveIsReadOnce) {
    if (under_wine()) GTEST_SKIP() << "counted through a library the Linux build loads";
    tool_run t;
    t.put_archive(sample::read_file(sample_archive(t)));
    t.preload(TIVOKA_PROCESS_FIGURES);
    t.set_env("TIVOKA_ARCHIVE_READ", t.root() + "/read-count");
    std::string read[2];
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(t.run({i ? "-j8" : "-j1", "--png", "--frames", "-q", "D"}).status, 0);
        const sample::bytes count = sample::read_file(t.root() + "/read-count");
        read[i] = std::string(count.begin(), count.end());
    }
    EXPECT_EQ(read[1], read[0]);
    EXPECT_GT(std::stoull(read[0]), fs::file_size(t.disc_dir('D') + "/CG.KWZ"));
}

}  // namespace

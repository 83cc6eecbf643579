// The command line, the drive lookup, the fatal paths and the countdown.
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "archive_builder.h"
#include "tool_runner.h"

namespace fs = std::filesystem;
using namespace e2e;

namespace {

// An archive whose entries hold no standard image.
sample::bytes empty_archive() { return sample::archive().build(); }

// One 8-bit image at entry 0, so a run shows that it read this very archive.
sample::bytes one_image_archive() {
    sample::archive a;
    a.records[0] = sample::standard_record(2, 1, 8, {0x7FFF}, {0, 0});
    return a.build();
}

TEST(CommandLine, NoArgumentPrintsUsage) {
    tool_run t;
    t.put_archive(one_image_archive());
    run_result r = t.run({});
    EXPECT_EQ(r.out, console("tivoka <CD-DRIVE>\n"));
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(t.output_files().empty());
}

// With too little address space the tool cannot have its buffers, or the names it
// builds before the pass. Where the limits lie depends on the system's libraries, so
// the test walks up from a limit too small to start the program to one at which it runs,
// in steps of a page: at every limit in between the run ends with the memory message.
TEST(CommandLine, NoMemoryAtAnyLimitBeforeThePass) {
#ifdef TIVOKA_SANITIZED
    GTEST_SKIP() << "a sanitized build reserves far more address space than the buffers";
#endif
    if (under_wine()) GTEST_SKIP() << "Wine needs its own address space";
    const std::string message =
        "\x83\x81\x83\x82\x83\x8A\x82\xAA\x91\xAB\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81\x42\n";
    tool_run t;
    t.put_archive(one_image_archive());
    // The dynamic loader could not map the libraries or set up the first thread (it
    // says so and ends with 127): the program did not start.
    auto cannot_start = [](const run_result& r) { return r.status == 127 && r.out.empty() && !r.err.empty(); };
    // Coarse steps up to where the program starts at all (below the loader's own
    // failures, the system cannot even begin it), then page by page.
    size_t limit = 1 << 20;
    bool loader_failed = false;
    for (; limit < (256u << 20); limit += 256 << 10) {
        t.limit_address_space(limit);
        bool failed = cannot_start(t.run({"D"}));
        if (loader_failed && !failed) break;
        loader_failed = loader_failed || failed;
    }
    limit -= 256 << 10;
    int memory_messages = 0;
    for (;; limit += 4096) {
        ASSERT_LT(limit, size_t(256) << 20);
        t.limit_address_space(limit);
        run_result r = t.run({"D"});
        if (cannot_start(r)) continue;
        if (r.status == 0) {
            EXPECT_EQ(r.out, full_countdown()) << "at " << limit << " bytes";
            break;
        }
        EXPECT_EQ(r.out, message) << "at " << limit << " bytes";
        EXPECT_EQ(r.err, "tivoka: not enough memory\n") << "at " << limit << " bytes";
        EXPECT_EQ(r.status, 1) << "at " << limit << " bytes";
        EXPECT_TRUE(t.output_files().empty());
        ++memory_messages;
    }
    EXPECT_GT(memory_messages, 0);
}

TEST(CommandLine, OpenFailures) {
    struct {
        const char* argument;
        const char* message;
        std::string reason;  // on standard error; "DISC" stands for the drive's directory
    } cases[] = {
        {"", "file open error![]\n", "the drive argument is empty"},
        {"K", "file open error![K:\\CG.KWZ]\n",  // a drive nothing maps
         under_wine() ? "K:\\CG.KWZ cannot be opened (No such file or directory)"
                      : "drive K is not mapped: set TIVOKA_DRIVE_K to a directory, disc image or CD drive"},
        {"k:\\GAMES", "file open error![k:\\CG.KWZ]\n",  // only the first character counts
         under_wine() ? "k:\\CG.KWZ cannot be opened (No such file or directory)"
                      : "drive K is not mapped: set TIVOKA_DRIVE_K to a directory, disc image or CD drive"},
        {"D", "file open error![D:\\CG.KWZ]\n",  // a drive without the archive
         under_wine() ? "D:\\CG.KWZ cannot be opened (No such file or directory)" : "no CG.KWZ in DISC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        tool_run t;
        const std::string disc = t.put_archive(one_image_archive(), 'D', "OTHER.KWZ");
        run_result r = t.run({c.argument});
        EXPECT_EQ(r.out, console(c.message));
        std::string reason = c.reason;
        if (reason.size() >= 4 && reason.compare(reason.size() - 4, 4, "DISC") == 0)
            reason.replace(reason.size() - 4, 4, disc);
        EXPECT_EQ(tool_messages(r.err), "tivoka: " + reason + "\n");
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(t.output_files().empty());
    }
}

// An archive the user may not read gives the system's reason, with its real path.
TEST(CommandLine, ArchiveThatMayNotBeRead) {
    if (under_wine()) GTEST_SKIP() << "Linux permissions";
    tool_run t;
    const std::string disc = t.put_archive(one_image_archive());
    fs::permissions(t.root(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(disc, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(disc + "/CG.KWZ", fs::perms::none);
    fs::permissions(t.output_dir(), fs::perms::all);
    run_result r = geteuid() == 0 ? t.run_as_nobody({"D"}) : t.run({"D"});
    EXPECT_EQ(r.out, "file open error![D:\\CG.KWZ]\n");
    EXPECT_EQ(r.err, "tivoka: " + disc + "/CG.KWZ cannot be opened (Permission denied)\n");
    EXPECT_EQ(r.status, 1);
}

TEST(CommandLine, DriveArgumentForms) {
    struct {
        char letter;
        std::vector<std::string> args;
    } cases[] = {
        {'D', {"D"}},
        {'D', {"D:"}},
        {'E', {"E:\\GAMES"}},
        {'Q', {"q"}},            // the letter's case does not matter
        {'D', {"D", "extra"}},   // arguments after the first are ignored
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0]);
        tool_run t;
        t.put_archive(one_image_archive(), c.letter);
        run_result r = t.run(c.args);
        EXPECT_EQ(r.out, full_countdown());
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(t.standard_files(), std::vector<std::string>{"CGKWZ000.BMP"});
    }
}

// The argument reaches the tool as typed: no wildcard expansion by the C runtime.
TEST(CommandLine, ArgumentIsNotExpandedAsAWildcard) {
    tool_run t;
    t.put_archive(one_image_archive(), 'K');
    sample::write_file(t.current_dir() + "/K.TXT", {});
    run_result r = t.run({"*.TXT"});
    EXPECT_EQ(r.out, console("file open error![*:\\CG.KWZ]\n"));
    EXPECT_EQ(r.status, 1);
}

// Not an archive: nothing on standard output, one line on standard error, status 1; the
// same whether the file is found in its directory or named as itself, and for any file
// of no disc format named as a path.
TEST(CommandLine, NotAnArchiveIsAFailure) {
    for (std::string magic : {"SIFG", "siff", "SIF", ""}) {
        SCOPED_TRACE(magic);
        sample::archive a;
        a.records[0] = sample::standard_record(2, 1, 8, {0x7FFF}, {0, 0});
        a.header.assign(magic.begin(), magic.end());
        tool_run t;
        // A header shorter than four bytes: the file ends inside the magic.
        const std::string disc = t.put_archive(magic.size() < 4 ? sample::bytes(magic.begin(), magic.end()) : a.build());
        run_result r = t.run({"D"});
        EXPECT_EQ(r.out, "");
        const std::string path = under_wine() ? "D:\\CG.KWZ" : disc + "/CG.KWZ";
        const std::string line = "tivoka: " + path + " is not an archive (it does not begin with SIFF)\n";
        EXPECT_EQ(tool_messages(r.err), line);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(t.output_files().empty());
        if (under_wine()) continue;
        for (const std::string& named : {disc, disc + "/CG.KWZ"}) {
            SCOPED_TRACE(named);
            run_result as_path = t.run({named});
            EXPECT_EQ(as_path.out, "");
            EXPECT_EQ(as_path.err, line);
            EXPECT_EQ(as_path.status, 1);
        }
    }
}

TEST(CommandLine, CompletePassCountsDownEveryEntry) {
    tool_run t;
    t.put_archive(empty_archive());
    run_result r = t.run({"D"});
    EXPECT_EQ(r.out, full_countdown());
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(t.standard_files().empty());
}

// Linux shows a disc's names in whatever case it has; the archive is found anyway.
TEST(DriveLookup, ArchiveNameInAnotherCase) {
    if (under_wine()) GTEST_SKIP() << "Windows names ignore case by themselves";
    tool_run t;
    t.put_archive(one_image_archive(), 'D', "cg.kwz");
    run_result r = t.run({"D"});
    EXPECT_EQ(r.out, full_countdown());
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(t.standard_files(), std::vector<std::string>{"CGKWZ000.BMP"});
}

TEST(DriveLookup, ExactNameWinsOverOtherCases) {
    if (under_wine()) GTEST_SKIP() << "Linux lookup only";
    tool_run t;
    std::string disc = t.put_archive(one_image_archive());
    sample::write_file(disc + "/cg.kwz", empty_archive());
    run_result r = t.run({"D"});
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(t.standard_files(), std::vector<std::string>{"CGKWZ000.BMP"});
}

TEST(DriveLookup, SeveralOtherCasesTakeTheFirstAndWarn) {
    if (under_wine()) GTEST_SKIP() << "Linux lookup only";
    tool_run t;
    std::string disc = t.put_archive(one_image_archive(), 'D', "Cg.kwz");
    sample::write_file(disc + "/cg.KWZ", empty_archive());
    run_result r = t.run({"D"});
    EXPECT_EQ(r.out, full_countdown());
    EXPECT_EQ(r.err, "tivoka: 2 files in " + disc + "/ match CG.KWZ ignoring case; using Cg.kwz\n");
    EXPECT_EQ(t.standard_files(), std::vector<std::string>{"CGKWZ000.BMP"});
}

// The Wine prefix's drive link counts when the variable is unset, or set but empty.
TEST(DriveLookup, WinePrefixDriveLinkWhenNoVariable) {
    if (under_wine()) GTEST_SKIP() << "Linux lookup only";
    for (bool empty_variable : {false, true}) {
        SCOPED_TRACE(empty_variable ? "TIVOKA_DRIVE_D=" : "no TIVOKA_DRIVE_D");
        tool_run t;
        std::string disc = t.put_archive(one_image_archive());
        t.map_drive('D', "");
        if (empty_variable) t.set_env("TIVOKA_DRIVE_D", "");
        std::string prefix = t.root() + "/prefix";
        fs::create_directories(prefix + "/dosdevices");
        fs::create_directory_symlink(disc, prefix + "/dosdevices/d:");
        t.set_env("WINEPREFIX", prefix);
        run_result r = t.run({"d"});
        EXPECT_EQ(r.out, full_countdown());
        EXPECT_EQ(t.standard_files(), std::vector<std::string>{"CGKWZ000.BMP"});
    }
}

// Linux paths have no drive letters: ':' and '\' in the executable's directory are
// ordinary name characters, and the files go to the current directory.
TEST(OutputDirectory, ColonAndBackslashAreOrdinaryOnLinux) {
    if (under_wine()) GTEST_SKIP() << "Windows paths are checked by every other test";
    for (const std::string odd : {"a:b", "bin\\x64", "c:\\"}) {
        SCOPED_TRACE(odd);
        tool_run t;
        t.put_archive(one_image_archive());
        const std::string dir = t.root() + "/" + odd;
        fs::create_directories(dir);
        fs::copy_file(tool_executable(), dir + "/tivoka");
        run_result r = t.run_as(dir + "/tivoka", {"D"});
        EXPECT_EQ(r.out, full_countdown());
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(fs::exists(t.output_dir() + "/CGKWZ000.BMP"));
        std::vector<std::string> beside;
        for (const auto& entry : fs::directory_iterator(t.root()))
            if (entry.path().filename().string().find("CGKWZ") != std::string::npos)
                beside.push_back(entry.path().filename().string());
        EXPECT_TRUE(beside.empty()) << beside.front();
    }
}

// An executable path longer than MAX_PATH (260): the system's answer must not be cut.
TEST(OutputDirectory, LongExecutablePath) {
    tool_run t;
    t.put_archive(one_image_archive());
    std::string dir = t.root() + "/" + std::string(120, 'a') + "/" + std::string(120, 'b') + "/" + std::string(60, 'c');
    fs::create_directories(dir);
    std::string exe = dir + "/" + fs::path(tool_executable()).filename().string();
    fs::copy_file(tool_executable(), exe);
    run_result r = t.run_as(exe, {"D"});
    EXPECT_EQ(r.out, full_countdown());
    // Beside the executable on Windows; natively the current directory.
    EXPECT_TRUE(fs::exists((under_wine() ? dir : t.output_dir()) + "/CGKWZ000.BMP"));
}

TEST(OutputDirectory, WindowsBuildWritesBesideItself) {
    if (!under_wine()) GTEST_SKIP() << "Windows build only";
    tool_run t;
    t.put_archive(one_image_archive());
    run_result r = t.run({"D"});
    EXPECT_EQ(r.status, 0);
    // run() starts the copy in the output directory from another working directory.
    EXPECT_EQ(t.standard_files(), std::vector<std::string>{"CGKWZ000.BMP"});
}

}  // namespace

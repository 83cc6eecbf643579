// The options: where the pictures go (-o), help and version, bad options, and on Linux
// a path as the drive. Without options the run is the one the other tests check.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "archive_builder.h"
#include "disc_image_builder.h"
#include "tool_runner.h"

namespace fs = std::filesystem;
using namespace e2e;

namespace {

sample::bytes one_image_archive() {
    sample::archive a;
    a.records[0] = sample::standard_record(2, 1, 8, {0x7FFF}, {0, 0});
    return a.build();
}

TEST(Options, OutputDirectoryInEveryForm) {
    const std::vector<std::vector<std::string>> forms = {
        {"-o", "DIR", "D"}, {"-oDIR", "D"}, {"--output", "DIR", "D"}, {"--output=DIR", "D"},
        {"D", "-o", "DIR"},  // an option after the drive
        {"--", "D", "-o"},   // "--" ends the options: what follows is not one
    };
    for (const auto& form : forms) {
        std::string shown;
        for (const auto& word : form) shown += word + " ";
        SCOPED_TRACE(shown);
        tool_run t;
        t.put_archive(one_image_archive());
        const std::string dir = t.root() + "/pictures/new/here";  // made with its parents
        std::vector<std::string> args;
        for (const std::string& word : form) {
            std::string arg = word;
            const size_t at = arg.find("DIR");
            if (at != std::string::npos) arg.replace(at, 3, tool_path(dir));
            args.push_back(arg);
        }
        run_result r = t.run(args);
        EXPECT_EQ(r.out, full_countdown());
        EXPECT_EQ(r.status, 0);
        const bool ended = form[0] == "--";
        EXPECT_EQ(standard_files_in(dir), ended ? std::vector<std::string>{} : std::vector<std::string>{"CGKWZ000.BMP"});
        EXPECT_EQ(t.standard_files(), ended ? std::vector<std::string>{"CGKWZ000.BMP"} : std::vector<std::string>{});
        EXPECT_EQ(tool_messages(r.err), ended ? "tivoka: -o ignored: only the first argument names the drive\n" : "");
        if (!ended && !under_wine()) {
            struct stat info;
            ASSERT_EQ(stat((t.root() + "/pictures").c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 0777, 0755u) << "0777 under the umask 022";
        }
    }
}

// A directory that cannot be made, or a file in the way: one line, status 1, and
// nothing opened or printed.
TEST(Options, OutputDirectoryRefused) {
    tool_run t;
    t.put_archive(one_image_archive());
    const std::string file = t.root() + "/a-file";
    sample::write_file(file, {1});
    const std::string locked = t.root() + "/locked";
    fs::create_directory(locked);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                fs::perms::others_exec);
    fs::permissions(t.root(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    struct {
        std::string dir, reason;
        bool unprivileged;
    } cases[] = {
        {file, "cannot make the output directory " + tool_path(file) + ": Not a directory", false},
        {file + "/below", "cannot make the output directory " + tool_path(file) + ": Not a directory", false},
        {locked + "/new", "cannot make the output directory " + tool_path(locked + "/new") + ": Permission denied",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dir);
        if (c.unprivileged && under_wine()) continue;
        run_result r = c.unprivileged && geteuid() == 0 ? t.run_as_nobody({"-o", c.dir, "D"})
                                                        : t.run({"-o", tool_path(c.dir), "D"});
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(tool_messages(r.err), "tivoka: " + c.reason + "\n");
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(t.output_files().empty());
    }
}

TEST(Options, HelpVersionAndBadOptions) {
    struct {
        std::vector<std::string> args;
        int status;
        std::string out_starts, err;
    } cases[] = {
        {{"--help"}, 0, "Usage: tivoka [OPTION]... DRIVE\n", ""},
        {{"D", "-h"}, 0, "Usage: tivoka [OPTION]... DRIVE\n", ""},
        {{"--version"}, 0, "tivoka " TIVOKA_VERSION "\n", ""},
        {{"--bogus", "D"}, 1, "", "tivoka: unknown option '--bogus'; try 'tivoka --help'\n"},
        {{"-x"}, 1, "", "tivoka: unknown option '-x'; try 'tivoka --help'\n"},
        {{"--outputs=x", "D"}, 1, "", "tivoka: unknown option '--outputs=x'; try 'tivoka --help'\n"},
        {{"D", "-o"}, 1, "", "tivoka: a directory must follow '-o'; try 'tivoka --help'\n"},
        {{"D", "--output"}, 1, "", "tivoka: a directory must follow '--output'; try 'tivoka --help'\n"},
        {{"--output=", "D"}, 1, "", "tivoka: an empty directory name follows '--output'; try 'tivoka --help'\n"},
        {{"--png"}, 1, "tivoka <CD-DRIVE>\n", "tivoka: no drive given; try 'tivoka --help'\n"},
        {{"--animate", "--delay"}, 1, "", "tivoka: a number of milliseconds must follow '--delay'; try 'tivoka --help'\n"},
        {{"--delay=0", "D"}, 1, "", "tivoka: the delay is a whole number of milliseconds from 1 to 65535, not '0'; try 'tivoka --help'\n"},
        {{"--delay", "65536", "D"}, 1, "",
         "tivoka: the delay is a whole number of milliseconds from 1 to 65535, not '65536'; try 'tivoka --help'\n"},
        {{"--delay=1.5", "D"}, 1, "", "tivoka: the delay is a whole number of milliseconds from 1 to 65535, not '1.5'; try 'tivoka --help'\n"},
        {{"--delay=-3", "D"}, 1, "", "tivoka: the delay is a whole number of milliseconds from 1 to 65535, not '-3'; try 'tivoka --help'\n"},
        {{"D", "-j"}, 1, "", "tivoka: a number of jobs must follow '-j'; try 'tivoka --help'\n"},
        {{"-j0", "D"}, 1, "", "tivoka: the jobs are a whole number from 1 to 64, not '0'; try 'tivoka --help'\n"},
        {{"--jobs=65", "D"}, 1, "", "tivoka: the jobs are a whole number from 1 to 64, not '65'; try 'tivoka --help'\n"},
        {{"--jobs", "two", "D"}, 1, "", "tivoka: the jobs are a whole number from 1 to 64, not 'two'; try 'tivoka --help'\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0]);
        tool_run t;
        t.put_archive(one_image_archive());
        run_result r = t.run(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out.substr(0, console(c.out_starts).size()), console(c.out_starts));
        if (c.out_starts.empty()) {
            EXPECT_EQ(r.out, "");
        }
        EXPECT_EQ(tool_messages(r.err), c.err);
        EXPECT_TRUE(t.output_files().empty());
    }
    // Every option has its line in the help.
    tool_run t;
    const std::string help = t.run({"--help"}).out;
    for (const char* option : {"-o, --output=DIR", "--png", "--list", "--frames", "--gallery", "--animate", "--delay=MS",
                               "-j, --jobs=N", "-q, --quiet", "-h, --help", "--version"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
}

// On Linux an argument with a '/' names the medium itself, read as a TIVOKA_DRIVE_<L>
// value is; any other argument is a drive letter as before.
TEST(Options, PathAsTheDrive) {
    if (under_wine()) GTEST_SKIP() << "Windows arguments are drive letters";
    tool_run t;
    const std::string disc = t.put_archive(one_image_archive());
    t.map_drive('D', "");
    const std::string iso = t.root() + "/game.iso";
    sample::write_file(iso, sample::iso_image({{"CG.KWZ;1", one_image_archive()}}));
    const std::string missing = t.root() + "/missing.iso";
    struct {
        std::string argument;
        bool found;
        std::string err;
    } cases[] = {
        {disc, true, ""},
        {disc + "/", true, ""},
        {iso, true, ""},
        {missing, false, "tivoka: " + missing + ": No such file or directory\n"},
        {t.root(), false, "tivoka: no CG.KWZ in " + t.root() + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        for (const auto& name : t.output_files()) fs::remove(t.output_dir() + "/" + name);
        run_result r = t.run({c.argument});
        EXPECT_EQ(r.out, c.found ? full_countdown() : "file open error![" + c.argument + "]\n");
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.status, c.found ? 0 : 1);
        EXPECT_EQ(t.standard_files(), c.found ? std::vector<std::string>{"CGKWZ000.BMP"} : std::vector<std::string>{});
    }
    // A name without a '/' is still a drive letter; when it is a file here, a hint.
    sample::write_file(t.output_dir() + "/game.iso", sample::read_file(iso));
    run_result r = t.run({"game.iso"});
    EXPECT_EQ(r.out, "file open error![g:\\CG.KWZ]\n");
    EXPECT_EQ(r.err,
              "tivoka: drive G is not mapped: set TIVOKA_DRIVE_G to a directory, disc image or CD drive\n"
              "tivoka: to read game.iso in this directory, name it as a path: ./game.iso\n");
    EXPECT_EQ(r.status, 1);
}

}  // namespace

// The manual page's examples, taken from the page as man prints it and run as they
// stand, on media the test makes in their place.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "disc_image_builder.h"
#include "disc_support.h"
#include "tool_runner.h"

using namespace e2e;
namespace fs = std::filesystem;

namespace {

std::string output_of(const std::string& command) {
    std::string out;
    if (std::FILE* pipe = popen(command.c_str(), "r")) {
        char block[4096];
        for (size_t got; (got = std::fread(block, 1, sizeof block, pipe)) > 0;) out.append(block, got);
        pclose(pipe);
    }
    return out;
}

// The commands of the EXAMPLES section: the lines man indents as a paragraph's tag.
std::vector<std::string> example_commands(const std::string& manual_page = TIVOKA_MANUAL_PAGE) {
    const std::string page = output_of("LC_ALL=C.UTF-8 MANWIDTH=200 man -l -P cat '" + manual_page + "' 2>/dev/null");
    std::vector<std::string> commands;
    std::istringstream lines(page);
    bool in_examples = false;
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line[0] != ' ') in_examples = line == "EXAMPLES";
        if (in_examples && line.size() > 7 && line.compare(0, 7, "       ") == 0 && line[7] != ' ')
            commands.push_back(line.substr(7));
    }
    return commands;
}

void replace_all(std::string& text, const std::string& from, const std::string& to) {
    for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) text.replace(at, from.size(), to);
}

TEST(ManualPage, ExamplesWorkAsPrinted) {
    if (under_wine()) GTEST_SKIP() << "the examples are Linux command lines";
    const std::vector<std::string> commands = example_commands();
    ASSERT_EQ(commands.size(), 3u);
    tool_run t;
    const std::string archive_path = sample_archive(t);
    const sample::bytes archive = sample::read_file(archive_path);
    // The media the examples name: a mounted disc, a BIN/CUE image and a drive.
    const std::string work = t.root() + "/work", mounted = t.root() + "/cdrom", drive = t.root() + "/sr0.iso";
    fs::create_directories(work);
    fs::create_directories(mounted);
    fs::copy_file(archive_path, mounted + "/CG.KWZ");
    const sample::bytes iso = sample::iso_image({{"CG.KWZ;1", archive}});
    sample::write_file(drive, iso);
    const sample::bytes bin = sample::raw_data_track(iso, 1);
    sample::write_file(work + "/game.bin", bin);
    const std::string sheet = sample::cue_sheet("game.bin", 1, bin.size() / 2352);
    sample::write_file(work + "/game.cue", sample::bytes(sheet.begin(), sheet.end()));
    const auto expected = directory_run(archive_path);

    const std::string tool_dir = fs::path(tool_executable()).parent_path().string();
    fs::create_symlink(tool_executable(), t.root() + "/tivoka");
    for (std::string command : commands) {
        SCOPED_TRACE(command);
        replace_all(command, "/media/cdrom", mounted);
        replace_all(command, "/dev/sr0", drive);
        fs::remove_all(work + "/out");
        fs::create_directories(work + "/out");
        const std::string shell = "cd '" + work + "/out' && cp ../game.bin ../game.cue . && PATH='" + t.root() + ":" +
                                  tool_dir + ":/usr/bin:/bin' sh -c '" + [&] {
                                      std::string quoted = command;
                                      replace_all(quoted, "'", "'\\''");
                                      return quoted;
                                  }() + "' 2>&1; echo \"status $?\"";
        const std::string printed = output_of(shell);
        ASSERT_NE(printed.find("status 0\n"), std::string::npos) << printed.substr(printed.size() > 400 ? printed.size() - 400 : 0);
        if (command.find("--list") != std::string::npos) {
            // Every line is a portrait's, and there are portraits.
            std::istringstream lines(printed.substr(0, printed.rfind("status")));
            int portraits = 0;
            for (std::string line; std::getline(lines, line); ++portraits)
                EXPECT_NE(line.find("\tportrait\t"), std::string::npos) << line;
            EXPECT_GT(portraits, 0);
            continue;
        }
        const std::string pictures = command.find("-o pictures") != std::string::npos ? work + "/out/pictures" : work + "/out";
        size_t written = 0;
        for (const auto& [name, content] : expected) {
            std::string file = name;
            if (command.find("--png") != std::string::npos) file.replace(file.size() - 4, 4, ".PNG");
            EXPECT_TRUE(fs::exists(pictures + "/" + file)) << file;
            written += fs::exists(pictures + "/" + file);
        }
        EXPECT_EQ(written, expected.size());
    }
}

// The round trip of tivoka-pack's page, command after command in one directory, with a
// picture edited between the extraction and the packing as an editor would.
TEST(ManualPage, PackExamplesWorkAsPrinted) {
    if (under_wine()) GTEST_SKIP() << "the examples are Linux command lines";
    const std::vector<std::string> commands = example_commands(TIVOKA_PACK_MANUAL_PAGE);
    ASSERT_EQ(commands.size(), 6u);
    tool_run t;
    const std::string archive_path = sample_archive(t);
    const std::string work = t.root() + "/work", mounted = t.root() + "/cdrom";
    fs::create_directories(work);
    fs::create_directories(mounted);
    fs::copy_file(archive_path, mounted + "/CG.KWZ");
    const sample::bytes iso = sample::iso_image({{"CG.KWZ;1", sample::read_file(archive_path)}});
    sample::write_file(work + "/game.iso", iso);
    sample::write_file(work + "/game.bin", sample::raw_data_track(iso, 1));
    const std::string sheet = sample::cue_sheet("game.bin", 1, iso.size() / 2048);
    sample::write_file(work + "/game.cue", sample::bytes(sheet.begin(), sheet.end()));
    const std::string tool_dir = fs::path(tool_executable()).parent_path().string();
    for (std::string command : commands) {
        SCOPED_TRACE(command);
        replace_all(command, "/media/cdrom", mounted);
        replace_all(command, "'", "'\\''");
        const std::string printed = output_of("cd '" + work + "' && PATH='" + tool_dir + ":/usr/bin:/bin' sh -c '" +
                                              command + "' 2>&1; echo \"status $?\"");
        ASSERT_NE(printed.find("status 0\n"), std::string::npos) << printed;
        if (command.rfind("tivoka -o pictures", 0) == 0) {
            const std::string edit = "/usr/bin/python3 " TIVOKA_SOURCE_DIR "/tests/support/edit_picture.py '" + work +
                                     "/pictures/CGKWZ000.BMP' '" + work + "/pictures/CGKWZ000.BMP' pixel 1 1 77";
            ASSERT_EQ(std::system(edit.c_str()), 0);
        }
    }
    // The edit comes back from the new archive, and from the new image.
    const picture edited = decode_image(sample::read_file(work + "/pictures/CGKWZ000.BMP"));
    const picture again = decode_image(sample::read_file(work + "/check/CGKWZ000.BMP"));
    EXPECT_TRUE(again.pixels == edited.pixels);
    // The patch makes the new BIN from the original's.
    EXPECT_EQ(output_of("cd '" + work + "' && xdelta3 -d -s game.bin game.xdelta patched.bin && cmp patched.bin new.bin; "
                        "echo \"status $?\""),
              "status 0\n");
    for (const char* image : {"game-edited.iso", "new.cue"}) {
        SCOPED_TRACE(image);
        const std::string folder = std::string("image-") + image;
        const std::string from_image = output_of("cd '" + work + "' && mkdir " + folder + " && '" + tool_executable() +
                                                 "' -q -o " + folder + " ./" + image + "; echo \"status $?\"");
        EXPECT_EQ(from_image, "status 0\n");
        for (const auto& entry : fs::directory_iterator(work + "/check")) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(sample::read_file(entry.path().string()) == sample::read_file(work + "/" + folder + "/" + name))
                << name;
        }
    }
}

}  // namespace

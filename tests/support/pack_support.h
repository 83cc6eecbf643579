// What the tests of tivoka-pack share: the program, a scratch area with an original
// archive to pack pictures against, and pictures edited as an editor would.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "archive_builder.h"
#include "bitmap_check.h"
#include "tool_runner.h"

namespace e2e {

inline std::string pack_executable() {
    const char* given = std::getenv("TIVOKA_PACK_EXE");
    if (given && *given) return given;
    const std::filesystem::path tool = tool_executable();
    std::string name = tool.filename().string();  // tivoka, or tivoka.exe
    return (tool.parent_path() / ("tivoka-pack" + name.substr(6))).string();
}

// A scratch area with the original archive as orig/CG.KWZ.
struct pack_area {
    tool_run t;
    std::string original = t.root() + "/orig/CG.KWZ";

    explicit pack_area(const sample::bytes& archive) {
        std::filesystem::create_directories(t.root() + "/orig");
        sample::write_file(original, archive);
    }
    std::string path(const std::string& name) const { return t.root() + "/" + name; }
    std::string folder(const std::string& name) const {
        std::filesystem::create_directories(path(name));
        return path(name);
    }
    // Extracts the archive at `archive` into the folder `name`, as BMP or PNG files, with
    // the other frames of its sheets and portraits too with `frames`.
    std::string extract(const std::string& archive, const std::string& name, bool png = false, bool frames = false) {
        const std::string out = folder(name);
        std::vector<std::string> args = {"-q", "-o", tool_path(out), tool_path(archive)};
        if (png) args.insert(args.begin(), "--png");
        if (frames) args.insert(args.begin(), "--frames");
        EXPECT_EQ(t.run_as(tool_executable(), args).status, 0) << archive;
        return out;
    }
    run_result pack(const std::string& made, const std::vector<std::string>& pictures) {
        std::vector<std::string> args = {"-o", tool_path(made), tool_path(original)};
        for (const std::string& p : pictures) args.push_back(tool_path(p));
        return t.run_as(pack_executable(), args);
    }
};

inline void edit(const std::string& in, const std::string& out, const std::string& operation) {
    const std::string command = "/usr/bin/python3 " TIVOKA_SOURCE_DIR "/tests/support/edit_picture.py '" + in +
                                "' '" + out + "' " + operation;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// A BMP's palette entry, as its file holds it.
inline rgb bmp_palette_entry(const sample::bytes& file, int i) {
    const size_t at = 14 + u32le(file, 14) + 4 * size_t(i);
    return {file[at + 2], file[at + 1], file[at]};
}

// The line that ends a run that refuses pictures.
inline std::string refused_line(size_t refused, size_t taken, const std::string& made) {
    return "tivoka-pack: " + std::to_string(refused) + (refused == 1 ? " picture" : " pictures") + " refused, of " +
           std::to_string(refused + taken) + " given; " + made + " not written\n";
}

// Runs a shell command (an editor, say); fails the test when it fails.
inline void shell(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

inline std::map<std::string, sample::bytes> files_in(const std::string& folder) {
    std::map<std::string, sample::bytes> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files[entry.path().filename().string()] = sample::read_file(entry.path().string());
    return files;
}

}  // namespace e2e

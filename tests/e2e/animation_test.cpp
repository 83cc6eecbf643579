// --animate: each sheet's and portrait's frames as an animated PNG beside its pictures,
// read frame by frame by Pillow against the picture and frame files, checked chunk by
// chunk by a reader of its own and by pngcheck; the same bytes whether or not the
// pictures are PNG files or the frames are written, and on Windows.
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "archive_builder.h"
#include "disc_support.h"
#include "tool_runner.h"

namespace fs = std::filesystem;
using namespace e2e;

namespace {

bool is_animation(const std::string& name) { return name.size() == 17 && name.compare(8, 9, "_ANIM.PNG") == 0; }

std::string entries_with_frames(const std::vector<std::string>& files) {
    std::string codes;
    for (const auto& name : files)
        if (name.size() == 15 && name[8] == '_' && name.compare(9, 2, "01") == 0)
            codes += (codes.empty() ? "" : ",") + name.substr(5, 3);
    return codes;
}

int check_animations(const std::string& folder, int delay, const std::string& entries) {
    const std::string command = "/usr/bin/python3 " TIVOKA_SOURCE_DIR "/tests/support/apng_check.py '" + folder + "' " +
                                std::to_string(delay) + " '" + entries + "' >&2";
    return std::system(command.c_str());
}

TEST(Animations, EachFrameAsItsFile) {
    tool_run scratch;
    const std::string archive = sample_archive(scratch);
    const sample::bytes content = sample::read_file(archive);

    // With the frames' own files, as PNG and as BMP files: the animations against them.
    std::map<std::string, sample::bytes> animations;
    for (const bool png : {true, false}) {
        SCOPED_TRACE(png ? "PNG" : "BMP");
        tool_run t;
        t.put_archive(content);
        std::vector<std::string> args = {"--frames", "--animate", "D"};
        if (png) args.insert(args.begin(), "--png");
        const run_result r = t.run(args);
        EXPECT_EQ(r.out, full_countdown());
        EXPECT_EQ(tool_messages(r.err), "");
        ASSERT_EQ(r.status, 0);
        const std::vector<std::string> files = t.output_files();
        const std::string entries = entries_with_frames(files);
        ASSERT_FALSE(entries.empty());
        EXPECT_EQ(check_animations(t.output_dir(), 150, entries), 0);
        for (const auto& name : files)
            if (is_animation(name)) {
                if (png) animations[name] = t.output(name);
                else EXPECT_TRUE(t.output(name) == animations[name]) << name << " differs from the PNG run's";
            }
        if (png) {
            const std::string pngcheck = "pngcheck -q '" + t.output_dir() + "'/*_ANIM.PNG >&2";
            EXPECT_EQ(std::system(pngcheck.c_str()), 0);
        }
    }
    ASSERT_FALSE(animations.empty());

    // Alone, it writes the same animations beside the pictures, and nothing else new.
    tool_run alone;
    alone.put_archive(content);
    ASSERT_EQ(alone.run({"--animate", "D"}).status, 0);
    size_t found = 0;
    for (const auto& name : alone.output_files()) {
        if (!is_animation(name)) {
            EXPECT_EQ(name.find('_'), std::string::npos) << name;
            continue;
        }
        ++found;
        EXPECT_TRUE(alone.output(name) == animations[name]) << name;
    }
    EXPECT_EQ(found, animations.size());

    // Another delay, and the Windows build's bytes, the native build's.
    tool_run slow;
    slow.put_archive(content);
    ASSERT_EQ(slow.run({"--animate", "--delay=40", "D"}).status, 0);
    EXPECT_EQ(check_animations(slow.output_dir(), 40, ""), 0);
    if (under_wine()) {
        const std::string native = alone.root() + "/native";
        fs::create_directories(native);
        ASSERT_EQ(alone.run_native_in(native, {"--animate", "D"}).status, 0);
        for (const auto& [name, bytes] : animations) EXPECT_TRUE(read_file(native + "/" + name) == bytes) << name;
    }
}

TEST(Animations, InTheGallery) {
    tool_run scratch;
    const std::string archive = sample_archive(scratch);
    tool_run t;
    t.put_archive(sample::read_file(archive));
    ASSERT_EQ(t.run({"--png", "--animate", "--gallery", "D"}).status, 0);
    const std::string command = "/usr/bin/python3 " TIVOKA_SOURCE_DIR "/tests/support/gallery_check.py '" +
                                t.output_dir() + "' 0 '' >&2";
    EXPECT_EQ(std::system(command.c_str()), 0);
    const sample::bytes page = t.output("index.html");
    EXPECT_NE(std::string(page.begin(), page.end()).find("<img src=\"CGKWZ2B4_ANIM.PNG\""), std::string::npos);
}

}  // namespace

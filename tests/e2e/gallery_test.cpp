// --gallery: index.html beside the pictures, checked by a reader of its own against the
// folder (the browser test opens it in Chromium as well).
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "archive_builder.h"
#include "disc_support.h"
#include "tool_runner.h"

namespace fs = std::filesystem;
using namespace e2e;

namespace {

int check_gallery(const std::string& folder, int empty) {
    const std::string command = "python3 " TIVOKA_SOURCE_DIR "/tests/support/gallery_check.py '" + folder + "' " +
                                std::to_string(empty) + " >&2";
    return std::system(command.c_str());
}

TEST(Gallery, EveryPictureWithItsFrames) {
    tool_run scratch;
    const std::string archive = sample_archive(scratch);
    for (const bool png : {false, true}) {
        SCOPED_TRACE(png ? "PNG" : "BMP");
        tool_run t;
        t.put_archive(sample::read_file(archive));
        std::vector<std::string> args = {"--frames", "--gallery", "D"};
        if (png) args.insert(args.begin(), "--png");
        run_result r = t.run(args);
        EXPECT_EQ(r.out, full_countdown());
        EXPECT_EQ(tool_messages(r.err), "");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(check_gallery(t.output_dir(), 0), 0);
    }
}

// A picture without pixels is text on the page, with a file (BMP) or without (PNG).
TEST(Gallery, EmptyPicturesAsText) {
    sample::archive a;
    a.records[0] = sample::standard_record(0, 3, 8, {}, {});
    a.records[1] = sample::standard_record(2, 1, 8, {0x7FFF}, {0, 0});
    // Every portrait of the archive is 0 x 0 too (its 16 zero bytes).
    for (const bool png : {false, true}) {
        SCOPED_TRACE(png ? "PNG" : "BMP");
        tool_run t;
        t.put_archive(a.build());
        const std::string dir = t.root() + "/pictures";
        std::vector<std::string> args = {"--gallery", "-o", tool_path(dir), "D"};
        if (png) args.insert(args.begin(), "--png");
        run_result r = t.run(args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(check_gallery(dir, 1 + 255), 0);
        EXPECT_TRUE(fs::exists(dir + "/index.html"));
    }
}

}  // namespace

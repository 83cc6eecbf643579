// --gallery: index.html beside the pictures, checked by a reader of its own against the
// folder (the browser test opens it in Chromium as well).
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "archive_builder.h"
#include "disc_support.h"
#include "overlay_records.h"
#include "tool_runner.h"

namespace fs = std::filesystem;
using namespace e2e;

namespace {

// `not_written`: the entries the page lists as not written, in hexadecimal.
int check_gallery(const std::string& folder, int empty, const std::vector<int>& not_written = {}) {
    std::string listed;
    char code[8];
    for (int n : not_written) {
        std::snprintf(code, sizeof code, "%s%03X", listed.empty() ? "" : ",", unsigned(n));
        listed += code;
    }
    const std::string command = "/usr/bin/python3 " TIVOKA_SOURCE_DIR "/tests/support/gallery_check.py '" + folder +
                                "' " + std::to_string(empty) + " '" + listed + "' >&2";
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
        // As PNG files the empty pictures are not written, and the page says so.
        std::vector<int> not_written;
        if (png) {
            not_written.push_back(0);
            for (int n = 1183; n <= 1437; ++n) not_written.push_back(n);
        }
        EXPECT_EQ(check_gallery(dir, 1 + 255, not_written), 0);
        EXPECT_TRUE(fs::exists(dir + "/index.html"));
    }
}

// A damaged archive's page lists the entries not written, each with its reason, and
// the index at the top leads there.
TEST(Gallery, EntriesNotWrittenListed) {
    sample::archive a;
    a.records[2] = sample::standard_record(3, 2, 8, sample::words(300, 1), sample::bytes(6, 1));  // refused
    a.forced[5] = {0xF0000000u, 16};  // past the end: not read
    tool_run t;
    t.put_archive(a.build());
    const std::string dir = t.root() + "/pictures";
    run_result r = t.run({"--gallery", "-o", tool_path(dir), "D"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(check_gallery(dir, 255, {2, 5}), 0);
    const sample::bytes page = read_file(dir + "/index.html");
    const std::string text(page.begin(), page.end());
    EXPECT_NE(text.find("CGKWZ002.BMP (entry 002): palette count above 256"), std::string::npos);
    EXPECT_NE(text.find("<a href=\"#not-written\">Entries not written (2)</a>"), std::string::npos);
}

// However many frames an archive's portraits have, the pages show every picture the run
// writes, a page of whole entries at a time, and their figures are the run's: here every
// entry is a picture and every portrait has 254 other frames and an animation.
TEST(Gallery, EveryFrameOfAnArchiveOfManyFrames) {
    // Wine looks through the whole folder for each file it makes: 66,576 of them take hours.
    if (under_wine()) GTEST_SKIP() << "Wine makes each file in a time that grows with the folder";
    tool_run t;
    t.put_archive(sample::many_frames_archive().build());
    const run_result r = t.run({"-q", "--frames", "--animate", "--gallery", "D"});
    ASSERT_EQ(r.status, 0) << r.err;
    size_t files = 0, entries = 0, pages = 0;
    for (const auto& name : t.output_files()) {
        if (name.rfind("index", 0) == 0) {
            ++pages;
            continue;
        }
        ++files;
        if (name.size() == 12) ++entries;
    }
    EXPECT_EQ(entries, size_t(sample::ENTRIES));
    EXPECT_EQ(files, entries + 255 * (254 + 1));
    // Pages of at most 2,000 pictures each, and the palettes.
    size_t figures = 0;
    for (size_t k = 1; k < pages; ++k) {
        const sample::bytes page = read_file(t.output_dir() + (k == 1 ? "/index.html" : "/index-" + std::to_string(k) + ".html"));
        const std::string text(page.begin(), page.end());
        size_t on_page = 0;
        for (size_t at = 0; (at = text.find("<figure>", at)) != std::string::npos; ++at) ++on_page;
        EXPECT_LE(on_page, 2000u) << k;
        figures += on_page;
    }
    EXPECT_EQ(figures, files);
    EXPECT_TRUE(fs::exists(t.output_dir() + "/index-palettes.js"));
    const sample::bytes first = read_file(t.output_dir() + "/index.html");
    EXPECT_NE(std::string(first.begin(), first.end())
                  .find("<p>" + std::to_string(files) + " pictures of " + std::to_string(entries) + " entries; on this page"),
              std::string::npos);
    // The overlay records' pictures have no pixels: text on the page.
    EXPECT_EQ(check_gallery(t.output_dir(), int(sample::overlay_records().size())), 0);
}

}  // namespace

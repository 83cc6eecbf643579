// What a run says: entries in a row not written for the same reason in one line, the
// summary after a run that had a problem and none after one that had none, -q, and the
// gallery page that cannot be written.
#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "archive_builder.h"
#include "composite_model.h"
#include "fixtures.h"
#include "tool_runner.h"

using namespace e2e;
using sample::bytes;
namespace fs = std::filesystem;

namespace {

// Pictures at entries 2, 3 and 5, and a sheet whose parts have three more frames.
sample::archive with_pictures() {
    sample::archive a;
    for (int n : {2, 3, 5}) a.records[n] = sample::standard_record(3, 2, 8, skewed_palette(4, n), asymmetric(3, 2, 4));
    bytes part1, part2;  // four frames each, each of its own colour
    for (uint8_t f = 0; f < 4; ++f) {
        const bytes one = holed_frame(6, 4, uint8_t(240 + f)), two = holed_frame(5, 5, uint8_t(250 + f));
        part1.insert(part1.end(), one.begin(), one.end());
        part2.insert(part2.end(), two.begin(), two.end());
    }
    a.records[700] = sample::sheet_record({20, 10, 6, 4}, {40, 30, 5, 5}, base_picture(288, 144, 3), part1, part2,
                                          skewed_palette(256, 4));
    return a;
}

size_t count_frames(const std::vector<std::string>& files) {
    size_t frames = 0;
    for (const auto& name : files) frames += name.find('_') != std::string::npos;
    return frames;
}

// The counts come from a clean run of the same archive, which says nothing at all.
TEST(Messages, SummaryCountsWhatWasAndWasNotWritten) {
    for (bool frames : {false, true}) {
        SCOPED_TRACE(frames ? "--frames" : "pictures only");
        std::vector<std::string> args = {"D"};
        if (frames) args.insert(args.begin(), "--frames");
        tool_run clean_run;
        clean_run.put_archive(with_pictures().build());
        const run_result clean = clean_run.run(args);
        ASSERT_EQ(clean.status, 0);
        EXPECT_EQ(tool_messages(clean.err), "");
        const std::vector<std::string> clean_files = clean_run.output_files();
        const int frame_files = int(count_frames(clean_files)), pictures = int(clean_files.size()) - frame_files;
        if (frames) {
            ASSERT_EQ(frame_files, 3);
        }

        sample::archive damaged = with_pictures();
        for (int n : {2, 3, 5}) damaged.records[n] = sample::standard_record(3, 2, 8, skewed_palette(300, n), asymmetric(3, 2, 4));
        tool_run t;
        t.put_archive(damaged.build());
        const run_result r = t.run(args);
        EXPECT_EQ(r.out, full_countdown());
        EXPECT_EQ(tool_messages(r.err), "tivoka: CGKWZ002.BMP to CGKWZ003.BMP not written: palette count above 256\n"
                                        "tivoka: CGKWZ005.BMP not written: palette count above 256\n" +
                                            summary(pictures - 3, 3, frames ? frame_files : -1));
        EXPECT_EQ(r.status, 0);
    }
}

TEST(Messages, EntriesInARowNotWrittenShareOneLine) {
    sample::archive a;
    a.records[0x100] = sample::standard_record(3, 2, 8, {0x7FFF}, asymmetric(3, 2, 1));
    a.forced[0x100] = {0xF0000000u, 30};
    for (int n = 0x3A5; n < 1551; ++n) a.forced[n] = {0xF0000000u + uint32_t(n), 16};
    const bytes archive = a.build();
    tool_run t;
    t.put_archive(archive);
    const run_result r = t.run({"D"});
    const std::string length = std::to_string(archive.size());
    EXPECT_EQ(r.out, full_countdown());
    EXPECT_EQ(entry_lines(r.err),
              "tivoka: CGKWZ100.BMP not written: the archive ends before this entry's record (offset 4026531840, "
              "archive " + length + " bytes)\n"
              "tivoka: CGKWZ3A5.BMP to CGKWZ60E.BMP not written: the archive ends before their records (archive " +
                  length + " bytes)\n");
    EXPECT_EQ(r.status, 1);
}

// The size-0 entry after a portrait would decode the portrait's record where the overlay
// record never arrived: it is refused as after any record not read.
TEST(Messages, SizeZeroEntryAfterAnUnreadOverlayRecord) {
    sample::archive a;
    // Portrait 1399 is the only one whose overlay record is entry 1097.
    a.records[1399] = sample::portrait_record(12, 9, {2, 3, 4, 3}, {5, 2, 3, 2}, 0, skewed_palette(256, 6),
                                              base_picture(12, 9, 4));
    a.forced[1097] = {0xF0000000u, 100};
    a.forced[1400] = {0, 0};
    const bytes archive = a.build();
    tool_run t;
    t.put_archive(archive);
    const run_result r = t.run({"D"});
    const std::string length = std::to_string(archive.size());
    EXPECT_EQ(entry_lines(r.err), "tivoka: CGKWZ449.BMP not written: the archive ends before this entry's record "
                                  "(offset 4026531840, archive " + length + " bytes)\n"
                                  "tivoka: CGKWZ577.BMP not written: the archive ends before its overlay record, "
                                  "entry 1097 (offset 4026531840, archive " + length + " bytes)\n"
                                  "tivoka: CGKWZ578.BMP not written: it repeats a record that could not be read\n");
    EXPECT_EQ(r.status, 1);
    const auto files = t.output_files();
    EXPECT_EQ(std::count(files.begin(), files.end(), "CGKWZ577.BMP"), 0);
    EXPECT_EQ(std::count(files.begin(), files.end(), "CGKWZ578.BMP"), 0);
    EXPECT_EQ(std::count(files.begin(), files.end(), "CGKWZ579.BMP"), 1);
}

TEST(Messages, QuietRunsSayOnlyWhatWentWrong) {
    for (const char* option : {"-q", "--quiet"}) {
        SCOPED_TRACE(option);
        tool_run loud, quiet;
        loud.put_archive(with_pictures().build());
        quiet.put_archive(with_pictures().build());
        const run_result as_usual = loud.run({"D"}), r = quiet.run({option, "D"});
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(quiet.output_files(), loud.output_files());
        ASSERT_EQ(as_usual.status, 0);

        sample::archive damaged = with_pictures();
        damaged.records[3] = sample::standard_record(3, 2, 8, skewed_palette(300, 3), asymmetric(3, 2, 4));
        tool_run t;
        t.put_archive(damaged.build());
        const run_result said = t.run({option, "D"});
        EXPECT_EQ(said.out, "");
        EXPECT_EQ(entry_lines(said.err), "tivoka: CGKWZ003.BMP not written: palette count above 256\n");
        EXPECT_NE(tool_messages(said.err), entry_lines(said.err));  // and the summary
    }
}

TEST(Messages, GalleryPageThatCannotBeCreated) {
    tool_run t;
    t.put_archive(with_pictures().build());
    const std::string dir = t.root() + "/pictures";
    fs::create_directories(dir + "/index.html");
    const run_result r = t.run({"--gallery", "-o", tool_path(dir), "D"});
    const std::string name = tool_path(dir) + (under_wine() ? "\\" : "/") + "index.html";
    EXPECT_EQ(r.out, console(countdown_only() + "file create error![" + name + "]\n"));
    EXPECT_EQ(entry_lines(r.err), "tivoka: cannot create " + name +
                                      (under_wine() ? ": Permission denied\n" : ": Is a directory\n"));
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(fs::is_directory(dir + "/index.html"));
}

}  // namespace

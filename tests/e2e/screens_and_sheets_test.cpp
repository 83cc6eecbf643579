// Entries decoded by their number: raw screens and sheet composites, and the entries
// that give no file.
#include <set>

#include <gtest/gtest.h>

#include "archive_builder.h"
#include "bitmap_check.h"
#include "fixtures.h"
#include "composite_model.h"
#include "pictures.h"
#include "tool_runner.h"

using namespace e2e;
using sample::bytes;
using sample::words;

namespace {

struct sheet_case {
    int n, rows, frames;
    sample::part part1, part2;
    bytes frame1, frame2;  // first frames; the other frames are filled with 99
};

bytes sheet_of(const sheet_case& c, const words& palette) {
    bytes other1(c.frame1.size(), 99), other2(c.frame2.size(), 99);
    return sample::sheet_record(c.part1, c.part2, base_picture(288, c.rows, unsigned(c.n)),
                                concat(c.frame1, repeat(other1, c.frames - 1)),
                                concat(c.frame2, repeat(other2, c.frames - 1)), palette);
}

picture sheet_picture(const sheet_case& c, const words& palette) {
    bytes canvas = base_picture(288, c.rows, unsigned(c.n));
    draw_frame(canvas, 288, c.frame1, c.part1.x, c.part1.y, c.part1.w, c.part1.h);
    draw_frame(canvas, 288, c.frame2, c.part2.x, c.part2.y, c.part2.w, c.part2.h);
    return indexed_picture(288, c.rows, palette, canvas);
}

TEST(Screens, FourBitScreenWithSixteenColours) {
    words earlier = skewed_palette(256, 5), screen_palette = skewed_palette(16, 9);
    screen_palette[2] = sample::colour(1, 2, 3);  // bytes 4-5 must not read 4, 8 or 24
    bytes indices;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) indices.push_back(uint8_t((x / 7 + y / 5 + x * y) % 16));
    bytes every_index(256);
    for (int i = 0; i < 256; ++i) every_index[i] = uint8_t(i);

    sample::archive a;
    a.records[0] = sample::standard_record(16, 16, 8, earlier, every_index);
    a.records[152] = sample::screen_record(screen_palette, sample::pack_nibbles(indices));
    // Entry 153's third colour word reads 8: its record is a standard 8-bit image. Its
    // pixels show that the screen left palette entries 16-255 as entry 0 set them.
    const bytes pixels = {0, 1, 200, 17, 255, 16, 0, 1};
    a.records[153] = sample::standard_record(4, 2, 8, {0x001F, 0x03E0}, pixels);

    tool_run t;
    t.put_archive(a.build());
    run_result r = t.run({"D"});
    EXPECT_EQ(r.out, full_countdown());
    EXPECT_EQ(r.status, 0);

    palette_table table;
    table.load(earlier);
    table.load(screen_palette);
    EXPECT_TRUE(indexed_bmp_matches(t.output("CGKWZ098.BMP"), 16, indexed_picture(320, 240, table.words, indices)));
    words standard_palette = table.words;
    standard_palette[0] = 0x001F;
    standard_palette[1] = 0x03E0;
    EXPECT_TRUE(indexed_bmp_matches(t.output("CGKWZ099.BMP"), 256, indexed_picture(4, 2, standard_palette, pixels)));
}

TEST(Sheets, ShapesPartsAndTransparency) {
    const sample::part none{0, 0, 0, 0};
    bytes frame_255 = holed_frame(5, 4, 255);
    frame_255[0] = 0;
    std::vector<sheet_case> cases = {
        // Each shape of the table; part 2 overlaps part 1 and covers it.
        {700, 144, 4, {10, 20, 12, 8}, {16, 24, 10, 10}, holed_frame(12, 8, 201), holed_frame(10, 10, 202)},
        {926, 512, 3, {200, 240, 30, 20}, {210, 250, 25, 30}, holed_frame(30, 20, 203), holed_frame(25, 30, 204)},
        {927, 144, 3, {1, 2, 3, 4}, {2, 3, 5, 7}, holed_frame(3, 4, 205), holed_frame(5, 7, 206)},
        // A part of width 0 or height 0 draws nothing and takes no room.
        {692, 144, 4, {50, 50, 0, 9}, {60, 60, 4, 4}, {}, holed_frame(4, 4, 207)},
        {693, 144, 4, {50, 50, 9, 0}, {60, 60, 4, 4}, {}, holed_frame(4, 4, 208)},
        // An all-zero frame leaves the base picture as it is.
        {694, 144, 4, {30, 30, 6, 6}, none, bytes(36, 0), {}},
        // Past the right edge the frame goes on at the start of the next row.
        {695, 144, 4, {250, 100, 45, 5}, none, holed_frame(45, 5, 209), {}},
        // Below the last row: what lands outside the canvas is not in the file.
        {696, 144, 4, {100, 140, 10, 10}, none, holed_frame(10, 10, 210), {}},
        // Index 255 is as opaque as any other.
        {697, 144, 4, {255, 255, 5, 4}, {0, 0, 5, 4}, frame_255, frame_255},
    };
    sample::archive a;
    std::map<int, words> palettes;
    for (const auto& c : cases) {
        palettes[c.n] = skewed_palette(256, unsigned(c.n));
        a.records[c.n] = sheet_of(c, palettes[c.n]);
    }
    tool_run t;
    t.put_archive(a.build());
    run_result r = t.run({"D"});
    EXPECT_EQ(r.out, full_countdown());
    EXPECT_EQ(tool_messages(r.err), "");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_TRUE(indexed_bmp_matches(t.output(bmp_name(c.n)), 256, sheet_picture(c, palettes[c.n])));
    }
}

TEST(Sheets, FramesOrPalettePastTheRecordBufferAreSkipped) {
    sample::archive a;
    // 8 + 288 x 512 + 3 x (255 x 255 x 2) bytes lie far beyond the record buffer.
    a.records[919] = sample::sheet_record({1, 1, 255, 255}, {1, 1, 255, 255}, {}, {}, {}, {});
    // 8 + 288 x 144 + 4 x (255 x 122 + 8 x 23) + 512 bytes fill the buffer exactly; one
    // frame byte more does not fit.
    const words palette = skewed_palette(256, 3);
    a.records[698] = sample::sheet_record({0, 0, 255, 122}, {1, 1, 8, 23}, base_picture(288, 144, 1),
                                          bytes(4 * 255 * 122, 0), bytes(4 * 8 * 23, 0), palette);
    ASSERT_EQ(a.records[698].size(), 167168u);
    a.records[699] = sample::sheet_record({0, 0, 255, 122}, {1, 1, 5, 37}, {}, {}, {}, {});
    tool_run t;
    t.put_archive(a.build());
    run_result r = t.run({"D"});
    EXPECT_EQ(r.out, full_countdown());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(entry_lines(r.err), skipped(699, "data runs past the end of the record buffer") +
                                      skipped(919, "data runs past the end of the record buffer"));
    EXPECT_TRUE(indexed_bmp_matches(t.output(bmp_name(698)), 256, indexed_picture(288, 144, palette, base_picture(288, 144, 1))));
}

// Records no decoder takes give a file only for the entries decoded by number.
TEST(SpecialEntries, EveryOtherEntryGivesNoFile) {
    tool_run t;
    t.put_archive(sample::archive().build());
    run_result r = t.run({"D"});
    EXPECT_EQ(r.out, full_countdown());
    std::vector<std::string> expected;
    for (int n = 0; n < 1551; ++n)
        if (is_special_entry(n)) expected.push_back(bmp_name(n));
    EXPECT_EQ(t.output_files(), expected);
}

}  // namespace

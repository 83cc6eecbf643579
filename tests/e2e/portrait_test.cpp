// Portraits: a base picture with its own palette, and two overlay parts whose frames
// come from the overlay record that the overlay table names.
#include <gtest/gtest.h>

#include "archive_builder.h"
#include "bitmap_check.h"
#include "fixtures.h"
#include "composite_model.h"
#include "overlay_records.h"
#include "tool_runner.h"

using namespace e2e;
using sample::bytes;
using sample::words;

namespace {

struct portrait_case {
    int n;
    int width, height;
    sample::part part1, part2;
    uint8_t shift;
    int frame_count;  // part 1 frames in the overlay record
    words palette;
};

// The overlay record for a portrait: part 1's first frame, other part 1 frames of 77,
// then part 2's first frame and one more of 88.
struct overlay_frames {
    bytes first1, first2;
};

int overlay_of(int n);

// Portraits that share an overlay record see the same frames.
overlay_frames frames_for(const portrait_case& c) {
    int overlay = overlay_of(c.n);
    return {holed_frame(c.part1.w, c.part1.h, uint8_t(190 + overlay % 50)),
            holed_frame(c.part2.w, c.part2.h, uint8_t(240 + overlay % 10))};
}

bytes overlay_for(const portrait_case& c) {
    overlay_frames f = frames_for(c);
    bytes others(f.first1.size(), 77), extra(f.first2.size(), 88);
    bytes part1 = c.frame_count == 0 ? bytes() : concat(f.first1, repeat(others, c.frame_count - 1));
    return sample::overlay_record(uint8_t(c.frame_count), part1, concat(f.first2, extra));
}

bytes portrait_for(const portrait_case& c) {
    return sample::portrait_record(c.width, c.height, c.part1, c.part2, c.shift, c.palette,
                                   base_picture(c.width, c.height, unsigned(c.n)));
}

// The composite as it should look, given the palette table the run has at that point.
picture composite(const portrait_case& c, const words& table) {
    overlay_frames f = frames_for(c);
    long dy = c.shift >= 0x80 ? long(c.shift) - 256 : 0;
    bytes canvas = base_picture(c.width, c.height, unsigned(c.n));
    // With no part 1 frames, part 2's first frame is where part 1's would be.
    const bytes& part1_source = c.frame_count == 0 ? f.first2 : f.first1;
    bytes part1 = part1_source;
    part1.resize(size_t(c.part1.w) * c.part1.h, 0);
    draw_frame(canvas, c.width, part1, c.part1.x, c.part1.y + dy, c.part1.w, c.part1.h);
    draw_frame(canvas, c.width, f.first2, c.part2.x, c.part2.y + dy, c.part2.w, c.part2.h);
    return indexed_picture(c.width, c.height, table, canvas);
}

TEST(Portraits, CompositesWithSharedOverlaysAndShifts) {
    const words full = skewed_palette(256, 1);
    std::vector<portrait_case> cases = {
        // 1183, 1188 and 1193 share overlay record 934; their parts overlap (part 2 wins).
        {1183, 64, 48, {4, 10, 20, 8}, {10, 14, 12, 6}, 0x00, 2, full},
        {1188, 33, 40, {4, 10, 20, 8}, {10, 14, 12, 6}, 0x02, 2, skewed_palette(256, 2)},  // 0x02: no shift
        {1193, 80, 21, {4, 10, 20, 8}, {10, 14, 12, 6}, 0xFE, 2, skewed_palette(256, 3)},  // up two rows
        // 0x80 moves both parts up 128 rows.
        {1184, 50, 60, {5, 130, 9, 9}, {20, 140, 7, 5}, 0x80, 3, skewed_palette(256, 4)},
        // No part 1 frames: part 2's first frame starts where part 1's would.
        {1185, 40, 30, {2, 3, 6, 5}, {20, 10, 6, 5}, 0x00, 0, skewed_palette(256, 5)},
        // A palette of 40 colours: entries 40-255 stay from the portrait before.
        {1186, 30, 30, {2, 3, 6, 5}, {12, 10, 6, 5}, 0x00, 1, skewed_palette(40, 6)},
        // Moved above the first row: the rows that leave the buffer are dropped.
        {1187, 30, 30, {2, 1, 6, 5}, {8, 0, 6, 5}, 0xFD, 1, skewed_palette(256, 7)},
        // Wide enough for a part placed below the canvas to land past the buffer's end.
        {1210, 2000, 80, {3, 255, 200, 10}, {40, 20, 5, 5}, 0x00, 1, skewed_palette(256, 8)},
        // Part 1 lands on the pixel buffer's last byte (255 x 1204 + 179 = 307,199) and
        // the first past it, which must stay untouched (a sanitized build sees it).
        {1211, 1204, 1, {179, 255, 2, 1}, {0, 0, 0, 0}, 0x00, 1, skewed_palette(256, 10)},
        // The last eleven portraits all use overlay record 1092.
        {1437, 90, 70, {30, 40, 25, 12}, {31, 50, 25, 9}, 0xF0, 4, skewed_palette(256, 9)},
    };
    sample::archive a;
    for (const auto& c : cases) {
        a.records[c.n] = portrait_for(c);
        a.records[overlay_of(c.n)] = overlay_for(c);
    }
    tool_run t;
    t.put_archive(a.build());
    run_result r = t.run({"D"});
    EXPECT_EQ(r.out, full_countdown());
    EXPECT_EQ(tool_messages(r.err), "");
    EXPECT_EQ(r.status, 0);

    // The palette table as the run leaves it after each portrait, in entry order.
    std::map<int, words> tables;
    palette_table table;
    for (int n = 1183; n <= 1437; ++n)
        for (const auto& c : cases)
            if (c.n == n) {
                table.load(c.palette);
                tables[n] = table.words;
            }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_TRUE(indexed_bmp_matches(t.output(bmp_name(c.n)), 256, composite(c, tables[c.n])));
    }
}

// Overlay records of the cases above, as the overlay table names them.
int overlay_of(int n) {
    switch (n) {
    case 1183: case 1188: case 1193: return 934;
    case 1184: return 945;
    case 1185: return 950;
    case 1186: return 1054;
    case 1187: return 1061;
    case 1210: return 959;
    case 1211: return 962;
    case 1437: return 1092;
    }
    return -1;
}

TEST(Portraits, StandardHeaderAndOversizeRecords) {
    sample::archive a;
    // Part 1 at x 0, y 8: bytes 4-5 read 8, so this is a standard 8-bit image.
    a.records[1200] = sample::standard_record(3, 2, 8, {0x7C00}, {0, 0, 0, 0, 0, 0});
    // 300 colours: more than the palette table holds.
    a.records[1201] = sample::portrait_record(4, 4, {1, 1, 1, 1}, {1, 1, 1, 1}, 0, words(300, 1), bytes(16, 1));
    // 700 x 700 pixels: more than the pixel buffer holds.
    a.records[1202] = sample::portrait_record(700, 700, {1, 1, 1, 1}, {1, 1, 1, 1}, 0, {}, {});
    // 500 x 400 pixels fit the pixel buffer but not the record buffer.
    a.records[1203] = sample::portrait_record(500, 400, {1, 1, 1, 1}, {1, 1, 1, 1}, 0, {}, {});
    // Part 2 would start 255 frames of 255 x 255 bytes behind part 1: past the buffer.
    a.records[1204] = sample::portrait_record(4, 4, {1, 1, 255, 255}, {1, 1, 1, 1}, 0, {}, bytes(16, 1));
    a.records[950] = sample::overlay_record(255, {}, {});  // overlay record of 1204 (and others)
    tool_run t;
    t.put_archive(a.build());
    run_result r = t.run({"D"});
    EXPECT_EQ(r.out, full_countdown());
    EXPECT_EQ(r.status, 0);
    const std::string past_end = "data runs past the end of the record buffer";
    // Entries 1185, 1190, 1195 and 1198 use overlay 950 too; their 0 x 0 portraits draw nothing.
    EXPECT_EQ(entry_lines(r.err), skipped(1201, "palette count above 256") +
                                      skipped(1202, "image does not fit the pixel buffer") +
                                      "tivoka: CGKWZ4B3.BMP to CGKWZ4B4.BMP not written: " + past_end + "\n");
    EXPECT_TRUE(indexed_bmp_matches(t.output(bmp_name(1200)), 256, indexed_picture(3, 2, {0x7C00}, bytes(6, 0))));
    for (int n : {1201, 1202, 1203, 1204}) EXPECT_EQ(t.output(bmp_name(n)), bytes()) << n;
}

// An overlay record larger than the room behind the portrait header is read only as
// far as it fits.
TEST(Portraits, OverlayLargerThanTheRoomBehindTheHeader) {
    portrait_case c{1183, 16, 16, {1, 1, 4, 4}, {6, 6, 4, 4}, 0x00, 1, skewed_palette(256, 1)};
    sample::archive a;
    a.records[1183] = portrait_for(c);
    a.records[934] = overlay_for(c);
    a.records[934].resize(167168, 0x55);  // 16 bytes too long for offset 16
    tool_run t;
    t.put_archive(a.build());
    run_result r = t.run({"D"});
    EXPECT_EQ(r.status, 0);
    palette_table table;
    table.load(c.palette);
    EXPECT_TRUE(indexed_bmp_matches(t.output(bmp_name(1183)), 256, composite(c, table.words)));
}

// Each portrait draws the frames of the overlay record the format's table names for
// it: every overlay record holds frames of its own colour, and every portrait is
// checked, so a portrait reading any other record shows.
TEST(Portraits, EveryPortraitDrawsItsOwnOverlayRecord) {
    const std::vector<int> overlays = sample::overlay_records();
    const words palette = skewed_palette(256, 11);
    const sample::part part1{1, 1, 2, 2}, part2{3, 2, 2, 1};
    sample::archive a;
    std::map<int, uint8_t> colour_of_record;
    for (size_t i = 0; i < overlays.size(); ++i) {
        uint8_t colour = uint8_t(1 + i);
        colour_of_record[overlays[i]] = colour;
        a.records[overlays[i]] = sample::overlay_record(1, bytes(4, colour), bytes(2, uint8_t(colour + 100)));
    }
    for (int k = 0; k < sample::PORTRAITS; ++k) {
        int n = sample::FIRST_PORTRAIT + k;
        a.records[n] = sample::portrait_record(6, 4, part1, part2, 0, palette, base_picture(6, 4, unsigned(n)));
    }
    tool_run t;
    t.put_archive(a.build());
    run_result r = t.run({"D"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(tool_messages(r.err), "");
    for (int k = 0; k < sample::PORTRAITS; ++k) {
        int n = sample::FIRST_PORTRAIT + k;
        SCOPED_TRACE(n);
        uint8_t colour = colour_of_record.at(sample::PORTRAIT_OVERLAYS[size_t(k)]);
        bytes canvas = base_picture(6, 4, unsigned(n));
        draw_frame(canvas, 6, bytes(4, colour), part1.x, part1.y, part1.w, part1.h);
        draw_frame(canvas, 6, bytes(2, uint8_t(colour + 100)), part2.x, part2.y, part2.w, part2.h);
        EXPECT_TRUE(indexed_bmp_matches(t.output(bmp_name(n)), 256, indexed_picture(6, 4, palette, canvas)));
    }
}

// A part of no pixels reads nothing, so it never refuses the portrait, however far
// behind part 1's frames it would start.
TEST(Portraits, EmptyPartTwoFarBehindTheFramesIsNoObstacle) {
    const words palette = skewed_palette(256, 12);
    // Part 1 lies far outside the 4 x 4 canvas, so the picture is the base alone.
    const sample::part far{255, 255, 255, 255};
    sample::archive a;
    a.records[1205] = sample::portrait_record(4, 4, far, {1, 1, 0, 7}, 0, palette, base_picture(4, 4, 1));
    a.records[1206] = sample::portrait_record(4, 4, far, {1, 1, 7, 0}, 0, palette, base_picture(4, 4, 2));
    for (int n : {1205, 1206})
        a.records[sample::PORTRAIT_OVERLAYS[size_t(n - sample::FIRST_PORTRAIT)]] = sample::overlay_record(255, {}, {});
    tool_run t;
    t.put_archive(a.build());
    run_result r = t.run({"D"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(tool_messages(r.err), "");
    EXPECT_TRUE(indexed_bmp_matches(t.output(bmp_name(1205)), 256, indexed_picture(4, 4, palette, base_picture(4, 4, 1))));
    EXPECT_TRUE(indexed_bmp_matches(t.output(bmp_name(1206)), 256, indexed_picture(4, 4, palette, base_picture(4, 4, 2))));
}

}  // namespace

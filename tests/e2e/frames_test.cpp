// --frames: the other frames of sheets and portraits, each checked against the picture
// this test draws itself from the frames it put into the records; and the state after
// them, which is the state without them.
#include <filesystem>

#include <gtest/gtest.h>

#include "archive_builder.h"
#include "bitmap_check.h"
#include "composite_model.h"
#include "disc_support.h"
#include "fixtures.h"
#include "overlay_records.h"
#include "tool_runner.h"

namespace fs = std::filesystem;
using namespace e2e;
using sample::bytes;
using sample::words;

namespace {

int overlay_of(int n) { return sample::PORTRAIT_OVERLAYS[size_t(n - sample::FIRST_PORTRAIT)]; }

std::string frame_name(int n, int f) {
    char name[32];
    std::snprintf(name, sizeof name, "CGKWZ%03X_%02X.BMP", unsigned(n), unsigned(f));
    return name;
}

// A --frames run on the archive, which must go through as an undamaged one does.
void run_with_frames(tool_run& t, const sample::archive& a) {
    t.put_archive(a.build());
    run_result r = t.run({"--frames", "D"});
    EXPECT_EQ(r.out, full_countdown());
    EXPECT_EQ(r.status, 0);
}

// Entry n's own picture and its frames 1 to count - 1: those in `expected` written, as
// `shown` draws them, and no others.
template <typename Shown>
void expect_frames(const tool_run& t, int n, int count, const std::vector<int>& expected, Shown shown) {
    EXPECT_TRUE(indexed_bmp_matches(t.output(bmp_name(n)), 256, shown(0)));
    for (int f = 1; f < count; ++f) {
        const bool written = std::find(expected.begin(), expected.end(), f) != expected.end();
        EXPECT_EQ(fs::exists(t.output_dir() + "/" + frame_name(n, f)), written) << frame_name(n, f);
        if (written) {
            EXPECT_TRUE(indexed_bmp_matches(t.output(frame_name(n, f)), 256, shown(f)));
        }
    }
}

// A sheet's frames, F of each part, each of its own value; `same` lists frames that
// repeat frame 1 (as pairs: frame, of which).
struct sheet_case {
    int n, rows, frames;
    sample::part p1, p2;
    std::vector<std::pair<int, int>> same;  // frame f is a copy of frame g, in both parts
    std::vector<int> expected;              // the frames written
};

bytes part_frames(const sample::part& p, int count, uint8_t first, const std::vector<std::pair<int, int>>& same) {
    std::vector<bytes> frames;
    for (int f = 0; f < count; ++f) frames.push_back(holed_frame(p.w, p.h, uint8_t(first + f)));
    for (const auto& [f, g] : same) frames[size_t(f)] = frames[size_t(g)];
    bytes out;
    for (const auto& frame : frames) out.insert(out.end(), frame.begin(), frame.end());
    return out;
}

bytes sheet_of(const sheet_case& c) {
    return sample::sheet_record(c.p1, c.p2, base_picture(288, c.rows, unsigned(c.n)),
                                part_frames(c.p1, c.frames, 200, c.same), part_frames(c.p2, c.frames, 230, c.same),
                                skewed_palette(256, unsigned(c.n)));
}

// The sheet as it shows frame f: the base, then frame f of part 1, then of part 2.
picture sheet_frame(const sheet_case& c, int f) {
    bytes canvas = base_picture(288, c.rows, unsigned(c.n));
    const bytes f1 = part_frames(c.p1, c.frames, 200, c.same), f2 = part_frames(c.p2, c.frames, 230, c.same);
    const size_t a1 = size_t(c.p1.w) * c.p1.h, a2 = size_t(c.p2.w) * c.p2.h;
    draw_frame(canvas, 288, bytes(f1.begin() + long(a1 * f), f1.begin() + long(a1 * (f + 1))), c.p1.x, c.p1.y, c.p1.w, c.p1.h);
    draw_frame(canvas, 288, bytes(f2.begin() + long(a2 * f), f2.begin() + long(a2 * (f + 1))), c.p2.x, c.p2.y, c.p2.w, c.p2.h);
    return indexed_picture(288, c.rows, skewed_palette(256, unsigned(c.n)), canvas);
}

TEST(Frames, SheetFrames) {
    const sample::part p1{5, 5, 8, 8}, p2{60, 60, 8, 8};
    const std::vector<sheet_case> cases = {
        {692, 144, 4, {10, 20, 30, 12}, {25, 26, 16, 16}, {}, {1, 2, 3}},            // part 2 over part 1
        {693, 144, 4, {250, 100, 45, 5}, {0, 140, 9, 9}, {{2, 1}}, {1, 3}},          // wraps, runs below; 2 = 1
        {694, 144, 4, {10, 20, 30, 12}, {40, 40, 0, 16}, {{3, 0}}, {1, 2}},          // part 2 empty; 3 = the picture
        {919, 512, 3, {100, 200, 60, 40}, {120, 250, 20, 20}, {}, {1, 2}},
        {927, 144, 3, {0, 0, 0, 0}, {0, 0, 0, 0}, {}, {}},                           // no parts: no frames
        {930, 144, 3, p1, p2, {}, {1, 2}},
        {931, 144, 3, p1, p2, {}, {1}},                                               // frame 2 past its record
    };
    sample::archive a;
    for (const auto& c : cases) a.records[size_t(c.n)] = sheet_of(c);
    // Entry 931 is 930's record again, but its index ends inside frame 2 of part 2: the
    // rest of the record buffer still holds the same bytes from 930, so its picture is
    // whole, and frame 2 lies past the record as the index gives it.
    a.records[931] = a.records[930];
    const uint32_t frame_2_of_part_2 = 8 + 288 * 144 + 3 * 64 + 2 * 64;
    a.forced[931] = {a.location_of(931).offset, frame_2_of_part_2 + 63};
    tool_run t;
    run_with_frames(t, a);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        sheet_case drawn = c;
        if (c.n == 931) drawn.n = 930;  // its bytes are 930's
        expect_frames(t, c.n, c.frames, c.expected, [&drawn](int f) { return sheet_frame(drawn, f); });
    }
}

// A portrait's part 1 frames, each of its own value, with copies where `same` says.
struct portrait_case {
    int n, width, height;
    sample::part p1, p2;
    uint8_t shift;
    int count;                              // part 1 frames in the overlay record
    std::vector<std::pair<int, int>> same;  // part 1 frame f is a copy of frame g
    std::vector<int> expected;              // the frames written
    uint32_t overlay_size = 0;              // the index's size of the overlay record, 0: all of it
};

bytes overlay_of_case(const portrait_case& c) {
    return sample::overlay_record(uint8_t(c.count), part_frames(c.p1, c.count, 100, c.same),
                                  holed_frame(c.p2.w, c.p2.h, 250));
}

// Frame i: the base, part 1's frame i and part 2's first, both moved up by a negative
// shift.
picture portrait_frame(const portrait_case& c, int i) {
    const long dy = c.shift >= 0x80 ? long(c.shift) - 256 : 0;
    bytes canvas = base_picture(c.width, c.height, unsigned(c.n));
    const bytes f1 = part_frames(c.p1, c.count, 100, c.same);
    const size_t a1 = size_t(c.p1.w) * c.p1.h;
    draw_frame(canvas, c.width, bytes(f1.begin() + long(a1 * i), f1.begin() + long(a1 * (i + 1))), c.p1.x,
               c.p1.y + dy, c.p1.w, c.p1.h);
    draw_frame(canvas, c.width, holed_frame(c.p2.w, c.p2.h, 250), c.p2.x, c.p2.y + dy, c.p2.w, c.p2.h);
    return indexed_picture(c.width, c.height, skewed_palette(256, unsigned(c.n)), canvas);
}

TEST(Frames, PortraitFrames) {
    const std::vector<portrait_case> cases = {
        {1183, 40, 30, {3, 6, 10, 6}, {8, 9, 6, 4}, 0xFE, 3, {}, {1, 2}},         // up two rows, part 2 on top
        {1184, 33, 20, {30, 2, 9, 5}, {0, 0, 4, 4}, 0x00, 4, {{2, 1}}, {1, 3}},   // wraps; frame 2 = frame 1
        {1185, 20, 20, {3, 3, 0, 6}, {8, 9, 6, 4}, 0x00, 3, {}, {}},              // part 1 empty: no frames
        {1186, 20, 20, {3, 3, 5, 5}, {8, 9, 0, 0}, 0xFF, 3, {}, {1}, 8 + 2 * 25 + 24},  // frame 2 past the record
    };
    sample::archive a;
    for (const auto& c : cases) {
        a.records[size_t(c.n)] = sample::portrait_record(c.width, c.height, c.p1, c.p2, c.shift,
                                                         skewed_palette(256, unsigned(c.n)), base_picture(c.width, c.height, unsigned(c.n)));
        a.records[size_t(overlay_of(c.n))] = overlay_of_case(c);
    }
    for (const auto& c : cases)
        if (c.overlay_size) a.forced[overlay_of(c.n)] = {a.location_of(overlay_of(c.n)).offset, c.overlay_size};
    tool_run t;
    run_with_frames(t, a);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        expect_frames(t, c.n, c.count, c.expected, [&c](int i) { return portrait_frame(c, i); });
    }
}

// The frames are drawn on a copy: every picture of a --frames run but the frames is the
// plain run's, byte for byte, BMP or PNG; the frames come in the same format.
TEST(Frames, TheStateAfterIsTheStateWithoutThem) {
    tool_run scratch;
    const std::string archive = sample_archive(scratch);
    for (const bool png : {false, true}) {
        SCOPED_TRACE(png ? "PNG" : "BMP");
        tool_run plain, framed;
        plain.put_archive(sample::read_file(archive));
        framed.put_archive(sample::read_file(archive));
        std::vector<std::string> args = {"D"};
        if (png) args.insert(args.begin(), "--png");
        ASSERT_EQ(plain.run(args).status, 0);
        args.insert(args.begin(), "--frames");
        run_result r = framed.run(args);
        EXPECT_EQ(r.out, full_countdown());
        EXPECT_EQ(tool_messages(r.err), "");
        EXPECT_EQ(r.status, 0);
        const auto without = outputs(plain), with = outputs(framed);
        size_t frames = 0;
        for (const auto& [name, content] : with) {
            if (name.size() == 15 && name[8] == '_') {
                ++frames;
                EXPECT_EQ(name.substr(11), png ? ".PNG" : ".BMP");
                continue;
            }
            ASSERT_TRUE(without.count(name)) << name;
            EXPECT_TRUE(content == without.at(name)) << name << " differs";
        }
        EXPECT_EQ(with.size() - frames, without.size());
        // The sample's sheets have 4 or 3 frames of each part, its overlay records 2.
        EXPECT_EQ(frames, size_t(9 * 3 + 15 * 2 + 255));
    }
}

}  // namespace

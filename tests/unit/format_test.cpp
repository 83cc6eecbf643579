// The format's table against the facts of the format: the entry count, the buffers, the
// ranges of the entries known by their number with what each range holds, and the
// overlay table's values within the overlay records' range.
#include <algorithm>
#include <set>

#include <gtest/gtest.h>

#include "archive/format.h"
#include "archive/portrait.h"

TEST(Format, TheTableStatesTheFormatsFacts) {
    EXPECT_EQ(ENTRY_COUNT, 1551);
    EXPECT_EQ(RECORD_BUFFER_SIZE, 167168u);
    EXPECT_EQ(PIXEL_BUFFER_SIZE, 307200u);
    EXPECT_EQ(INDEX_TABLE_SIZE, 12408u);
    EXPECT_EQ(LARGEST_PICTURE_AREA, 614400u);
    struct {
        int first, last;
        special_kind kind;
        uint32_t rows, frames;
    } expected[] = {
        {4, 11, special_kind::no_file, 0, 0},      {12, 47, special_kind::no_file, 0, 0},
        {152, 155, special_kind::screen, 0, 0},    {184, 427, special_kind::no_file, 0, 0},
        {692, 700, special_kind::sheet, 144, 4},   {919, 926, special_kind::sheet, 512, 3},
        {927, 933, special_kind::sheet, 144, 3},   {934, 1182, special_kind::no_file, 0, 0},
        {1183, 1437, special_kind::portrait, 0, 0},
    };
    ASSERT_EQ(SPECIAL_RANGES, 9);
    for (int i = 0; i < SPECIAL_RANGES; ++i) {
        const special_range& got = SPECIAL_ENTRIES[i];
        EXPECT_EQ(got.first, expected[i].first) << i;
        EXPECT_EQ(got.last, expected[i].last) << i;
        EXPECT_EQ(got.kind, expected[i].kind) << i;
        EXPECT_EQ(got.rows, expected[i].rows) << i;
        EXPECT_EQ(got.frames, expected[i].frames) << i;
    }
    // Numbers between and beyond the ranges give no file.
    for (int n : {0, 3, 48, 151, 156, 183, 428, 691, 701, 918, 1438, 1550}) EXPECT_EQ(special_range_of(n), nullptr) << n;
    EXPECT_EQ(special_range_of(700)->rows, 144u);
    EXPECT_EQ(special_range_of(926)->rows, 512u);
    EXPECT_EQ(FIRST_PORTRAIT, 1183);
    EXPECT_EQ(LAST_PORTRAIT, 1437);
    std::set<int> named(OVERLAY_TABLE, OVERLAY_TABLE + PORTRAITS);
    EXPECT_EQ(named.size(), 64u);
    EXPECT_EQ(*named.begin(), FIRST_OVERLAY);
    EXPECT_EQ(*named.rbegin(), LAST_OVERLAY);
    EXPECT_EQ(LAST_OVERLAY, 1177);
}

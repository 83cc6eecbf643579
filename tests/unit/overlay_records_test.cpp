// The test side's overlay table against the facts the format states about it.
#include <algorithm>

#include <gtest/gtest.h>

#include "overlay_records.h"

TEST(OverlayRecords, TheFormatsFacts) {
    const auto& table = sample::PORTRAIT_OVERLAYS;
    EXPECT_EQ(*std::min_element(table.begin(), table.end()), 934);
    EXPECT_EQ(*std::max_element(table.begin(), table.end()), 1177);
    EXPECT_EQ(sample::overlay_records().size(), 64u);
    // The first, sixth and eleventh portraits share 934; the last eleven use 1092.
    EXPECT_EQ(table[0], 934);
    EXPECT_EQ(table[5], 934);
    EXPECT_EQ(table[10], 934);
    for (int k = sample::PORTRAITS - 11; k < sample::PORTRAITS; ++k) EXPECT_EQ(table[size_t(k)], 1092) << k;
    EXPECT_NE(table[sample::PORTRAITS - 12], 1092);
}

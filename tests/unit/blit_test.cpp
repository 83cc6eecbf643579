// The transparent blit keeps to the pixel buffer whatever the frame's position.
#include <vector>

#include <gtest/gtest.h>

#include "archive/blit.h"

namespace {

class Blit : public ::testing::Test {
protected:
    void SetUp() override {
        // Guard bytes on both sides show any write outside the buffer.
        memory.assign(PIXELS + 2 * GUARD, 0xEE);
        pixels = memory.data() + GUARD;
        std::fill(pixels, pixels + PIXELS, 0);
    }
    // Draws a w x h frame at (x, y) on a canvas `width` wide.
    void blit_transparent(const uint8_t* source, int64_t x, int64_t y, uint32_t w, uint32_t h) {
        ::blit_transparent(pixels, width, source, part_place{x, y, w, h});
    }
    bool guards_intact() const {
        for (size_t i = 0; i < GUARD; ++i)
            if (memory[i] != 0xEE || memory[GUARD + PIXELS + i] != 0xEE) return false;
        return true;
    }
    static constexpr size_t GUARD = 4096;
    // The format's pixel buffer: 307,200 bytes, whatever the tool's constant says.
    static constexpr size_t PIXELS = 307200;
    std::vector<uint8_t> memory;
    uint8_t* pixels = nullptr;
    int64_t width = 0;
};

TEST_F(Blit, OutsideThePixelBufferIsSkippedPixelByPixel) {
    width = 2000;
    std::vector<uint8_t> frame(3 * 4, 7);
    // Rows -2 and -1 lie before the buffer; rows 0 and 1 are drawn.
    blit_transparent(frame.data(), 10, -2, 3, 4);
    EXPECT_EQ(pixels[10], 7);
    EXPECT_EQ(pixels[2000 + 12], 7);
    // The last row of the buffer is drawn, the rows after it are not.
    int64_t last_row = PIXELS / 2000;
    blit_transparent(frame.data(), 0, last_row, 3, 4);
    EXPECT_EQ(pixels[last_row * 2000], 7);
    // Columns past the end of the buffer's last row.
    width = 288;
    blit_transparent(frame.data(), 255, int64_t(PIXELS / 288), 3, 4);
    EXPECT_TRUE(guards_intact());
}

// The last byte of the pixel buffer is drawn; the first byte past it is not.
TEST_F(Blit, TheBuffersLastByteAndTheFirstPastIt) {
    width = 1000;
    const uint8_t frame[] = {5, 6, 7};
    blit_transparent(frame, 198, 307, 3, 1);  // 307,198 to 307,200
    EXPECT_EQ(pixels[PIXELS - 2], 5);
    EXPECT_EQ(pixels[PIXELS - 1], 6);
    EXPECT_TRUE(guards_intact());
}

TEST_F(Blit, ZeroIsTransparentAndTheStrideIsTheCanvasWidth) {
    width = 5;
    std::fill(pixels, pixels + 25, 1);
    const uint8_t frame[] = {0, 9, 255, 0, 0, 3};  // 3 x 2
    blit_transparent(frame, 4, 1, 3, 2);  // past the right edge: wraps to the next row
    const uint8_t expected[25] = {1, 1, 1, 1, 1,  //
                                  1, 1, 1, 1, 1,  // (4, 1) transparent
                                  9, 255, 1, 1, 1,  // wrapped from row 1
                                  1, 3, 1, 1, 1,  // row 2's wrap: (4, 2) 0, then 0, 3
                                  1, 1, 1, 1, 1};
    EXPECT_TRUE(std::equal(expected, expected + 25, pixels));
}

}  // namespace

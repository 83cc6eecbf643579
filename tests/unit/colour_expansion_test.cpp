// The direct-colour expansion's vector routines against the scalar one, and all of them
// against the colour word's definition: every area from 0 to 420 pixels, random words,
// output at every alignment, and guard bytes after the 3 x area bytes that must keep
// their values.
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "archive/colour_expansion.h"

namespace {

bool supported(int level) {
#if defined(__x86_64__) || defined(__i386__)
    if (level == VECTOR_AVX2) return __builtin_cpu_supports("avx2");
    if (level == VECTOR_SSSE3) return __builtin_cpu_supports("ssse3");
#endif
    return level == VECTOR_SCALAR;
}

TEST(ColourExpansion, EveryLevelAgainstTheDefinition) {
    std::mt19937 random(1551);
    constexpr size_t GUARD = 40;
    for (int level : {VECTOR_SCALAR, VECTOR_SSSE3, VECTOR_AVX2}) {
        if (!supported(level)) {
            std::printf("level %d not supported here\n", level);
            continue;
        }
        for (uint64_t area = 0; area <= 420; ++area)
            for (size_t align = 0; align < 4; ++align) {
                std::vector<uint8_t> words(2 * area + 1);
                for (auto& b : words) b = uint8_t(random());
                std::vector<uint8_t> out(align + 3 * area + GUARD, 0xA5), expected = out;
                for (uint64_t k = 0; k < area; ++k) {
                    const uint32_t word = uint32_t(words[2 * k]) << 8 | words[2 * k + 1];
                    expected[align + 3 * k] = uint8_t((word >> 10 & 31) << 3);     // blue
                    expected[align + 3 * k + 1] = uint8_t((word >> 5 & 31) << 3);  // green
                    expected[align + 3 * k + 2] = uint8_t((word & 31) << 3);       // red
                }
                expand_colour_words_at(level, words.data(), area, out.data() + align);
                ASSERT_EQ(out, expected) << "level " << level << ", area " << area << ", alignment " << align;
            }
    }
}

}  // namespace

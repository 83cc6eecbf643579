// Direct-colour expansion: each big-endian colour word becomes three bytes, blue, green
// and red, each component shifted left by 3. Exactly the 3 x area bytes are written and
// nothing past them, so the pixel buffer holds what copying the words there and
// expanding them in place would leave.
//
// The scalar routine is the reference; the SSSE3 and AVX2 routines do the same eight
// pixels at a time and leave the rest to it. Each stores a pixel as four bytes, the
// fourth overwritten by the next pixel, and stops while at least two pixels remain, so
// its last store ends inside the area. The routine is chosen once, by what the
// processor supports.
#include "archive/colour_expansion.h"

#include "colour_word.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TIVOKA_X86 1
#endif

namespace {

// A colour word's high byte holds blue and the top of green, its low byte the rest of
// green and red: each byte gives its own part of the pixel (blue, green, red in the low
// three bytes, least significant first), and a pixel is the two parts together.
struct colour_parts {
    uint32_t high[256], low[256];
};

constexpr colour_parts make_colour_parts() {
    colour_parts parts{};
    for (uint32_t byte = 0; byte < 256; ++byte) {
        const uint32_t high = byte << 8;
        parts.high[byte] = colour_blue(high) | uint32_t(colour_green(high)) << 8 | uint32_t(colour_red(high)) << 16;
        parts.low[byte] = colour_blue(byte) | uint32_t(colour_green(byte)) << 8 | uint32_t(colour_red(byte)) << 16;
    }
    return parts;
}

constexpr colour_parts COLOUR_PARTS = make_colour_parts();

#ifdef TIVOKA_X86
// The byte order of a pixel's four bytes within each 16 bytes of four pixels: the three
// colour bytes of each, one after the other, then four bytes the next store overwrites.
#define PACK_THREE_OF_FOUR 0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1
// Each big-endian word of eight, as a little-endian one.
#define SWAP_BYTES 1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14

// Four words as 32-bit lanes become four pixels: blue in byte 0, green 1, red 2.
__attribute__((target("ssse3"))) inline __m128i pixels_of(__m128i w) {
    const __m128i blue = _mm_and_si128(_mm_srli_epi32(w, 7), _mm_set1_epi32(0xF8));
    const __m128i green = _mm_and_si128(_mm_slli_epi32(w, 6), _mm_set1_epi32(0xF800));
    const __m128i red = _mm_and_si128(_mm_slli_epi32(w, 19), _mm_set1_epi32(0xF80000));
    return _mm_or_si128(_mm_or_si128(blue, green), red);
}

__attribute__((target("ssse3"))) uint64_t expand_ssse3_blocks(const uint8_t* words, uint64_t area, uint8_t* out) {
    const __m128i swap = _mm_setr_epi8(SWAP_BYTES), pack = _mm_setr_epi8(PACK_THREE_OF_FOUR);
    const __m128i zero = _mm_setzero_si128();
    uint64_t k = 0;
    for (; k + 8 + 2 <= area; k += 8) {
        const __m128i w = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(words + 2 * k)), swap);
        const __m128i low = pixels_of(_mm_unpacklo_epi16(w, zero)), high = pixels_of(_mm_unpackhi_epi16(w, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * k), _mm_shuffle_epi8(low, pack));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * k + 12), _mm_shuffle_epi8(high, pack));
    }
    return k;
}

__attribute__((target("avx2"))) uint64_t expand_avx2_blocks(const uint8_t* words, uint64_t area, uint8_t* out) {
    const __m128i swap = _mm_setr_epi8(SWAP_BYTES);
    const __m256i pack = _mm256_setr_epi8(PACK_THREE_OF_FOUR, PACK_THREE_OF_FOUR);
    uint64_t k = 0;
    for (; k + 8 + 2 <= area; k += 8) {
        const __m128i w = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(words + 2 * k)), swap);
        const __m256i w32 = _mm256_cvtepu16_epi32(w);
        const __m256i blue = _mm256_and_si256(_mm256_srli_epi32(w32, 7), _mm256_set1_epi32(0xF8));
        const __m256i green = _mm256_and_si256(_mm256_slli_epi32(w32, 6), _mm256_set1_epi32(0xF800));
        const __m256i red = _mm256_and_si256(_mm256_slli_epi32(w32, 19), _mm256_set1_epi32(0xF80000));
        const __m256i packed = _mm256_shuffle_epi8(_mm256_or_si256(_mm256_or_si256(blue, green), red), pack);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * k), _mm256_castsi256_si128(packed));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * k + 12), _mm256_extracti128_si256(packed, 1));
    }
    return k;
}
#endif

void expand_colour_words_scalar(const uint8_t* words, uint64_t area, uint8_t* out) {
    if (area == 0) return;
    auto pixel = [words](uint64_t k) { return COLOUR_PARTS.high[words[2 * k]] | COLOUR_PARTS.low[words[2 * k + 1]]; };
    for (uint64_t k = 0; k + 1 < area; ++k, out += 3) {
        const uint32_t bytes = pixel(k);
        out[0] = uint8_t(bytes);
        out[1] = uint8_t(bytes >> 8);
        out[2] = uint8_t(bytes >> 16);
        out[3] = 0;
    }
    const uint32_t last = pixel(area - 1);
    out[0] = uint8_t(last);
    out[1] = uint8_t(last >> 8);
    out[2] = uint8_t(last >> 16);
}

}  // namespace

void expand_colour_words_at(int level, const uint8_t* words, uint64_t area, uint8_t* out) {
    uint64_t done = 0;
#ifdef TIVOKA_X86
    if (level >= VECTOR_AVX2)
        done = expand_avx2_blocks(words, area, out);
    else if (level >= VECTOR_SSSE3)
        done = expand_ssse3_blocks(words, area, out);
#else
    (void)level;
#endif
    expand_colour_words_scalar(words + 2 * done, area - done, out + 3 * done);
}

void expand_colour_words(const uint8_t* words, uint64_t area, uint8_t* out) {
    expand_colour_words_at(vector_level(), words, area, out);
}

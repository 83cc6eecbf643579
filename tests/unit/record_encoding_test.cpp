// tivoka-pack's records decode, with the extraction's own decoders, to the pictures they
// were made from: every form, a 4-bit picture of an odd pixel count, and sizes at the
// edges of the buffers. The expected colours come from the colour word's layout, worked
// out here.
#include <vector>

#include <gtest/gtest.h>

#include "archive/buffers.h"
#include "archive/record_encoding.h"
#include "archive/screen.h"
#include "archive/standard_record.h"

namespace {

// The format's buffers, whatever the tool's constants say.
constexpr uint32_t RECORD_BYTES = 167168;

struct rgb {
    uint8_t r, g, b;
};
rgb colour(uint16_t word) { return {uint8_t((word & 31) << 3), uint8_t((word >> 5 & 31) << 3), uint8_t((word >> 10 & 31) << 3)}; }

record_picture make(picture_form form, uint32_t width, uint32_t height, size_t palette_words) {
    record_picture p;
    p.form = form;
    p.width = width;
    p.height = height;
    for (size_t i = 0; i < palette_words; ++i) p.palette.push_back(uint16_t((i * 0x0C63 + 0x1234) & 0x7FFF));
    const uint64_t area = uint64_t(width) * height;
    const unsigned colours = form == picture_form::palette_4 ? 16 : 256;
    for (uint64_t i = 0; i < area && form != picture_form::direct; ++i) p.indices.push_back(uint8_t((i * 7 + i / 3) % colours));
    for (uint64_t i = 0; i < area && form == picture_form::direct; ++i) p.colours.push_back(uint16_t((i * 0x0421 + 5) & 0x7FFF));
    return p;
}

// Decodes `record` in fresh buffers whose pixel buffer holds 0xA5 everywhere (what the
// picture before left), as a standard record or as a screen.
struct decoded {
    archive_buffers buffers;
    picture image;
    record_result result;
};
void decode(const std::vector<uint8_t>& record, bool screen, decoded& out) {
    ASSERT_TRUE(allocate_buffers(out.buffers, false));
    ASSERT_LE(record.size(), RECORD_BYTES);
    std::copy(record.begin(), record.end(), out.buffers.record.data());
    std::fill_n(out.buffers.pixels.data(), out.buffers.pixels.size(), uint8_t(0xA5));
    out.image.palette = out.buffers.palette;
    out.image.pixels = out.buffers.pixels.data();
    out.result = screen ? decode_screen(out.buffers, out.image) : decode_standard_record(out.buffers, out.image);
}

TEST(RecordEncoding, EachFormDecodesToItsPicture) {
    struct {
        const char* what;
        record_picture picture;
        bool screen;
    } cases[] = {
        {"8-bit, 3 x 2, five palette words", make(picture_form::palette_8, 3, 2, 5), false},
        {"4-bit, 3 x 3: an odd count", make(picture_form::palette_4, 3, 3, 16), false},
        {"direct colour, 2 x 3", make(picture_form::direct, 2, 3, 0), false},
        {"a screen", make(picture_form::palette_4, 320, 240, 16), true},
        {"8-bit filling the record buffer", make(picture_form::palette_8, 4, (RECORD_BYTES - 8 - 512) / 4, 256), false},
        {"4-bit filling the record buffer", make(picture_form::palette_4, 16, 2 * (RECORD_BYTES - 8 - 32) / 16, 16), false},
        {"direct filling the record buffer", make(picture_form::direct, 4, (RECORD_BYTES - 8) / 8, 0), false},
    };
    // A screen whose third word reads as a standard depth stays a screen.
    cases[3].picture.palette[2] = 8;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const record_picture& p = c.picture;
        if (!c.screen) {
            ASSERT_EQ(standard_record_fit(p.form, p.width, p.height, p.palette.size()), record_fit::fits);
        }
        const std::vector<uint8_t> record = c.screen ? encode_screen_record(p) : encode_standard_record(p);
        decoded d;
        decode(record, c.screen, d);
        if (c.screen) {
            decoded as_standard;
            decode(record, false, as_standard);
            EXPECT_EQ(as_standard.result, record_result::not_this_kind);
        }
        ASSERT_EQ(d.result, record_result::decoded);
        ASSERT_EQ(d.image.width, p.width);
        ASSERT_EQ(d.image.height, p.height);
        ASSERT_EQ(d.image.form, p.form);
        for (size_t i = 0; i < p.palette.size(); ++i) {
            const uint16_t got = uint16_t(d.buffers.palette[2 * i] << 8 | d.buffers.palette[2 * i + 1]);
            ASSERT_EQ(got & 0x7FFF, p.palette[i]) << "palette word " << i;
        }
        const uint64_t area = uint64_t(p.width) * p.height;
        const uint8_t* pixels = d.buffers.pixels.data();
        for (uint64_t i = 0; i < area; ++i) {
            if (p.form == picture_form::direct) {
                const rgb want = colour(p.colours[i]);
                ASSERT_EQ(pixels[3 * i], want.b) << i;
                ASSERT_EQ(pixels[3 * i + 1], want.g) << i;
                ASSERT_EQ(pixels[3 * i + 2], want.r) << i;
            } else if (p.form == picture_form::palette_4) {
                const uint8_t got = i % 2 ? pixels[i / 2] & 15 : pixels[i / 2] >> 4;
                // The record holds an odd last pixel, but the decoder takes the byte it
                // lies in from what the pixel buffer held before.
                const uint8_t want = area % 2 && i + 1 == area ? 0xA : p.indices[i];
                ASSERT_EQ(got, want) << i;
            } else {
                ASSERT_EQ(pixels[i], p.indices[i]) << i;
            }
        }
    }
}

TEST(RecordEncoding, WhatDoesNotFitIsSaid) {
    struct {
        picture_form form;
        uint32_t width, height;
        size_t palette;
        record_fit fit;
    } cases[] = {
        {picture_form::palette_8, 4, (RECORD_BYTES - 8 - 512) / 4 + 1, 256, record_fit::record_too_long},
        {picture_form::palette_4, 16, 2 * (RECORD_BYTES - 8 - 32) / 16 + 1, 16, record_fit::record_too_long},
        {picture_form::direct, 4, (RECORD_BYTES - 8) / 8 + 1, 0, record_fit::record_too_long},
        {picture_form::palette_8, 2, 2, 257, record_fit::palette_too_long},
        {picture_form::palette_8, 65536, 1, 0, record_fit::too_wide},
        {picture_form::direct, 1, 65536, 0, record_fit::too_wide},
    };
    for (const auto& c : cases) EXPECT_EQ(standard_record_fit(c.form, c.width, c.height, c.palette), c.fit) << c.width << " x " << c.height;
}

}  // namespace

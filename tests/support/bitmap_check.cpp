#include "bitmap_check.h"

#include <algorithm>
#include <cstdio>

#include <SDL.h>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#include <stb/stb_image.h>

namespace e2e {

rgb colour_of(uint16_t word) {
    return {uint8_t((word & 31) << 3), uint8_t((word >> 5 & 31) << 3), uint8_t((word >> 10 & 31) << 3)};
}

picture indexed_picture(int width, int height, const sample::words& palette, const sample::bytes& indices) {
    picture p{width, height, {}};
    for (size_t i = 0; i < size_t(width) * height; ++i) p.pixels.push_back(colour_of(palette.at(indices.at(i))));
    return p;
}

picture direct_picture(int width, int height, const sample::words& pixels) {
    picture p{width, height, {}};
    for (size_t i = 0; i < size_t(width) * height; ++i) p.pixels.push_back(colour_of(pixels.at(i)));
    return p;
}

picture decode_bmp(const sample::bytes& file) { return decode_image(file); }

picture decode_image(const sample::bytes& file) {
    picture p;
    int channels = 0;
    stbi_uc* data = stbi_load_from_memory(file.data(), int(file.size()), &p.width, &p.height, &channels, 3);
    if (!data) {
        ADD_FAILURE() << "stb_image cannot decode the file: " << stbi_failure_reason();
        return p;
    }
    for (int i = 0; i < p.width * p.height; ++i) p.pixels.push_back({data[3 * i], data[3 * i + 1], data[3 * i + 2]});
    stbi_image_free(data);
    return p;
}

picture decode_bmp_strictly(const sample::bytes& file) {
    picture p;
    SDL_Surface* loaded = SDL_LoadBMP_RW(SDL_RWFromConstMem(file.data(), int(file.size())), 1);
    if (!loaded) {
        ADD_FAILURE() << "SDL2 cannot decode the file: " << SDL_GetError();
        return p;
    }
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB24, 0);
    SDL_FreeSurface(loaded);
    if (!rgb) {
        ADD_FAILURE() << "SDL2 cannot convert the picture: " << SDL_GetError();
        return p;
    }
    p.width = rgb->w;
    p.height = rgb->h;
    for (int y = 0; y < rgb->h; ++y) {
        const uint8_t* row = static_cast<const uint8_t*>(rgb->pixels) + size_t(y) * size_t(rgb->pitch);
        for (int x = 0; x < rgb->w; ++x) p.pixels.push_back({row[3 * x], row[3 * x + 1], row[3 * x + 2]});
    }
    SDL_FreeSurface(rgb);
    return p;
}

namespace {

// The BMP field that byte `offset` of a file with the given header belongs to.
std::string field_at(const sample::bytes& file, size_t offset) {
    static const struct {
        size_t end;
        const char* name;
    } header[] = {{2, "signature"},      {6, "file size"},     {10, "reserved"},      {14, "pixel data offset"},
                  {18, "header size"},   {22, "width"},        {26, "height"},        {28, "planes"},
                  {30, "bits per pixel"}, {34, "compression"}, {38, "image size"},    {42, "horizontal resolution"},
                  {46, "vertical resolution"}, {50, "colours used"}, {54, "colours important"}};
    for (const auto& f : header)
        if (offset < f.end) return f.name;
    if (file.size() < 54) return "past the header";
    const size_t data = u32le(file, 10);
    if (offset < data) {
        static const char* parts[] = {"blue", "green", "red", "reserved byte"};
        return "palette entry " + std::to_string((offset - 54) / 4) + ", " + parts[(offset - 54) % 4];
    }
    const uint64_t width = u32le(file, 18), height = u32le(file, 22), bits = u16le(file, 28);
    const uint64_t row_bytes = (width * bits + 7) / 8, stored = (width * bits + 31) / 32 * 4;
    if (stored == 0 || offset >= data + stored * height) return "past the pixel rows";
    const uint64_t stored_row = (offset - data) / stored, within = (offset - data) % stored;
    const std::string row = "pixel row " + std::to_string(height - 1 - stored_row) + " (stored " +
                            std::to_string(stored_row) + " from the bottom)";
    if (within >= row_bytes) return row + ", padding byte " + std::to_string(within - row_bytes);
    return row + ", byte " + std::to_string(within);
}

}  // namespace

::testing::AssertionResult same_file(const sample::bytes& actual, const sample::bytes& expected) {
    const size_t common = std::min(actual.size(), expected.size());
    for (size_t i = 0; i < common; ++i)
        if (actual[i] != expected[i])
            return ::testing::AssertionFailure() << "first difference at offset " << i << " (" << field_at(expected, i)
                                                 << "): " << int(actual[i]) << ", expected " << int(expected[i]);
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << actual.size() << " bytes, expected " << expected.size()
                                             << "; the first " << common << " agree";
    return ::testing::AssertionSuccess();
}

uint32_t u16le(const sample::bytes& file, size_t offset) { return file.at(offset) | uint32_t(file.at(offset + 1)) << 8; }
uint32_t u32le(const sample::bytes& file, size_t offset) { return u16le(file, offset) | u16le(file, offset + 2) << 16; }

::testing::AssertionResult same_picture(const picture& actual, const picture& expected) {
    if (actual.width != expected.width || actual.height != expected.height)
        return ::testing::AssertionFailure() << "size " << actual.width << "x" << actual.height << ", expected "
                                             << expected.width << "x" << expected.height;
    for (int y = 0; y < expected.height; ++y)
        for (int x = 0; x < expected.width; ++x) {
            rgb a = actual.at(x, y), e = expected.at(x, y);
            if (!(a == e))
                return ::testing::AssertionFailure()
                       << "first differing pixel at (" << x << ", " << y << "): rgb(" << int(a.r) << ", " << int(a.g)
                       << ", " << int(a.b) << "), expected rgb(" << int(e.r) << ", " << int(e.g) << ", " << int(e.b)
                       << ")";
        }
    return ::testing::AssertionSuccess();
}

namespace {

::testing::AssertionResult header_matches(const sample::bytes& file, uint32_t bits, uint32_t colours,
                                          uint32_t row_bytes, const picture& expected) {
    uint32_t pad = (4 - (row_bytes & 3)) & 3;
    uint32_t data_offset = 54 + 4 * colours;
    uint32_t file_size = data_offset + (row_bytes + pad) * uint32_t(expected.height);
    struct field {
        const char* name;
        uint32_t actual, expected;
    } fields[] = {
        {"signature", u16le(file, 0), 'B' | 'M' << 8},
        {"file size field", u32le(file, 2), file_size},
        {"actual file size", uint32_t(file.size()), file_size},
        {"reserved", u32le(file, 6), 0},
        {"data offset", u32le(file, 10), data_offset},
        {"header size", u32le(file, 14), 40},
        {"width", u32le(file, 18), uint32_t(expected.width)},
        {"height", u32le(file, 22), uint32_t(expected.height)},
        {"planes", u16le(file, 26), 1},
        {"bits per pixel", u16le(file, 28), bits},
        {"compression", u32le(file, 30), 0},
        {"image size", u32le(file, 34), 0},
        {"resolution x", u32le(file, 38), 0},
        {"resolution y", u32le(file, 42), 0},
        {"colours used", u32le(file, 46), colours},
        {"colours important", u32le(file, 50), 0},
    };
    if (file.size() < 54) return ::testing::AssertionFailure() << "file of " << file.size() << " bytes";
    for (const field& f : fields)
        if (f.actual != f.expected)
            return ::testing::AssertionFailure() << f.name << " is " << f.actual << ", expected " << f.expected;
    for (uint32_t y = 0; y < uint32_t(expected.height); ++y)
        for (uint32_t i = 0; i < pad; ++i)
            if (file[data_offset + y * (row_bytes + pad) + row_bytes + i] != 0)
                return ::testing::AssertionFailure() << "padding byte " << i << " of stored row " << y << " is not 0";
    return ::testing::AssertionSuccess();
}

// The lenient reader and the strict one both see the expected picture. Strict readers
// refuse pictures without pixels, which are valid BMP files all the same.
::testing::AssertionResult both_readers_see(const sample::bytes& file, const picture& expected) {
    auto lenient = same_picture(decode_bmp(file), expected);
    if (!lenient) return lenient << " (stb_image)";
    if (expected.width == 0 || expected.height == 0) return lenient;
    auto strict = same_picture(decode_bmp_strictly(file), expected);
    if (!strict) return strict << " (SDL2)";
    return strict;
}

}  // namespace

::testing::AssertionResult indexed_bmp_matches(const sample::bytes& file, int palette_size, const picture& expected) {
    uint32_t width = uint32_t(expected.width);
    uint32_t row_bytes = palette_size == 256 ? width : (width + 1) / 2;
    auto header = header_matches(file, palette_size == 256 ? 8 : 4, uint32_t(palette_size), row_bytes, expected);
    if (!header) return header;
    return both_readers_see(file, expected);
}

::testing::AssertionResult direct_bmp_matches(const sample::bytes& file, const picture& expected) {
    auto header = header_matches(file, 24, 0, 3 * uint32_t(expected.width), expected);
    if (!header) return header;
    return both_readers_see(file, expected);
}

}  // namespace e2e

// BMP file, every number little-endian, as editors write it:
//   bytes 0-1    "BM"
//   bytes 10-13  where the pixels begin
//   bytes 14-17  the header's size: 12 (OS/2 1.x), 40 (info), 52, 56, 64 (OS/2 2.x),
//                108 (V4) or 124 (V5), its fields from byte 18 on:
//     12 bytes:  width, height (16 bits each), planes, bits a pixel
//     the rest:  width, height (32 bits, signed: a negative height stores the rows top
//                down), planes, bits a pixel (16 bits), compression, image size, two
//                resolutions, colours used, colours important (32 bits); from 52 bytes
//                on the red, green and blue masks at 40-51, from 56 the alpha mask
//   then         an info header's masks when it has bit fields: three (compression 3)
//                or four (6); then the palette: entries of blue, green, red (and a 0
//                but after a 12-byte header), `colours used` of them, else 2^bits for
//                1 to 8 bits a pixel (a palette of a deeper picture is not used)
//   pixels       rows padded to 4 bytes, the bottom row first unless the height is
//                negative; palette indices of 1, 2, 4 or 8 bits, the leftmost in the
//                highest bits, or pixels of 16 or 32 bits (bit fields, by default
//                X1R5G5B5 and X8R8G8B8) or 24 (blue, green, red)
// Compression: 0 none, 1 RLE8, 2 RLE4, 3 bit fields, 6 bit fields with alpha. RLE data
// is pairs: a count and an index to repeat (RLE4: two to alternate), or 0 and a code:
// 0 end of line, 1 end of picture, 2 a move right and down by the next two bytes,
// 3 and more that many indices as they are, padded to two bytes. Pixels it leaves out
// are index 0, as readers take them.
#include "bitmap/user_bmp.h"

#include <algorithm>
#include <cstring>

#include "bitmap/user_picture.h"
#include "little_endian.h"

namespace {

const char* const TAKEN = " (taken are BMP files of 1, 2, 4, 8, 16, 24 or 32 bits a pixel: uncompressed, RLE4, "
                          "RLE8 or with bit fields)";

bool refuse(std::string& why, const std::string& text) {
    why = text;
    return false;
}

bool not_taken(std::string& why, const std::string& form) { return refuse(why, "it is " + form + ", which is not taken" + TAKEN); }

// One channel of a pixel of 16 or 32 bits, where its mask says.
struct bit_field {
    uint32_t mask = 0, shift = 0, bits = 0;
    // The channel as 8 bits, scaled as readers scale it (a 5-bit channel of 31 is 255),
    // whatever its width: editors that save 16 bits a pixel round to them.
    uint8_t of(uint32_t pixel) const {
        if (bits == 0) return 0;  // a channel the masks leave out
        const uint64_t value = (pixel & mask) >> shift, most = (uint64_t(1) << bits) - 1;
        return uint8_t((value * 255 + most / 2) / most);
    }
};

bool make_field(uint32_t mask, bit_field& field) {
    field = bit_field();
    if (mask == 0) return true;
    field.mask = mask;
    while (!(mask & 1)) {
        mask >>= 1;
        ++field.shift;
    }
    while (mask & 1) {
        mask >>= 1;
        ++field.bits;
    }
    return mask == 0;  // the field's bits lie together
}

struct bmp_header {
    uint64_t pixels_at = 0, header = 0, palette_at = 0;
    int64_t width = 0, height = 0;
    uint32_t depth = 0, compression = 0, used = 0;
    uint32_t entry_bytes = 4;
    uint32_t masks[4] = {};  // red, green, blue, alpha
    bool has_masks = false;
};

// What kind of BMP the compression and depth make, named for a refusal; empty when taken.
std::string unknown_form(const bmp_header& h) {
    const bool os2 = h.header == 64;
    switch (h.compression) {
    case 0: break;
    case 1: return h.depth == 8 ? "" : "an RLE8 BMP of " + std::to_string(h.depth) + " bits a pixel";
    case 2: return h.depth == 4 ? "" : "an RLE4 BMP of " + std::to_string(h.depth) + " bits a pixel";
    case 3:
        if (os2) return "a Huffman-coded OS/2 BMP";
        return h.depth == 16 || h.depth == 32 ? "" : "a BMP of bit fields of " + std::to_string(h.depth) + " bits a pixel";
    case 4: return os2 ? "an RLE24 BMP" : "a BMP holding a JPEG picture";
    case 5: return "a BMP holding a PNG picture";
    case 6: return h.depth == 16 || h.depth == 32 ? "" : "a BMP of bit fields of " + std::to_string(h.depth) + " bits a pixel";
    case 11: case 12: case 13: return "a CMYK BMP";
    default: return "a BMP of compression " + std::to_string(h.compression);
    }
    switch (h.depth) {
    case 1: case 2: case 4: case 8: case 16: case 24: case 32: return "";
    default: return "a BMP of " + std::to_string(h.depth) + " bits a pixel";
    }
}

bool read_header(const uint8_t* bytes, size_t length, uint64_t largest_area, bmp_header& h, std::string& why) {
    if (length < 18) return refuse(why, "it is not a whole BMP file: it ends inside its header");
    h.pixels_at = u32le(bytes + 10);
    h.header = u32le(bytes + 14);
    if (h.header != 12 && h.header != 40 && h.header != 52 && h.header != 56 && h.header != 64 && h.header != 108 &&
        h.header != 124)
        return refuse(why, "its header is of " + std::to_string(h.header) + " bytes, which no BMP header has");
    if (14 + h.header > length) return refuse(why, "it is not a whole BMP file: it ends inside its header");
    const uint8_t* f = bytes + 18;
    if (h.header == 12) {
        h.width = u16le(f);
        h.height = u16le(f + 2);
        h.depth = u16le(f + 6);
        h.entry_bytes = 3;
    } else {
        h.width = int32_t(u32le(f));
        h.height = int32_t(u32le(f + 4));
        h.depth = u16le(f + 10);
        h.compression = u32le(f + 12);
        h.used = u32le(f + 28);
    }
    h.palette_at = 14 + h.header;
    if (h.compression == 3 || h.compression == 6) {
        h.has_masks = true;
        if (h.header == 40) {
            const uint32_t count = h.compression == 6 ? 4 : 3;
            if (h.palette_at + 4 * count > length) return refuse(why, "it is not a whole BMP file: it ends inside its bit fields");
            for (uint32_t i = 0; i < count; ++i) h.masks[i] = u32le(bytes + h.palette_at + 4 * i);
            h.palette_at += 4 * count;
        } else if (h.header >= 52 && h.header != 64) {
            for (uint32_t i = 0; i < (h.header >= 56 ? 4u : 3u); ++i) h.masks[i] = u32le(f + 36 + 4 * i);
        }
    }
    if (const std::string form = unknown_form(h); !form.empty()) return not_taken(why, form);
    if (h.width <= 0) return refuse(why, "its width is " + std::to_string(h.width) + ", which no picture has");
    if (h.height == 0) return refuse(why, "its height is 0, which no picture has");
    const uint64_t rows = uint64_t(h.height < 0 ? -h.height : h.height);
    if (uint64_t(h.width) * rows > largest_area)
        return refuse(why, std::to_string(h.width) + " x " + std::to_string(rows) + larger_than_any_picture(largest_area));
    return true;
}

// The pixel rows' bytes from where they begin: false when they run past the file.
bool pixels_within(const bmp_header& h, size_t length, uint64_t bytes, std::string& why) {
    if (h.pixels_at < h.palette_at) return refuse(why, "its pixels begin inside its header");
    if (h.pixels_at > length || bytes > length - h.pixels_at)
        return refuse(why, "it is not a whole BMP file: its pixels run past its end");
    return true;
}

// Indices of RLE8 or RLE4 data into `indices`, rows top first; pixels it leaves out stay 0.
bool decode_rle(const uint8_t* data, uint64_t length, const bmp_header& h, uint32_t rows, bool top_down,
                std::vector<uint8_t>& indices, std::string& why) {
    const bool four = h.compression == 2;
    const uint32_t width = uint32_t(h.width);
    uint64_t x = 0, y = 0, at = 0;
    // ImageMagick encodes the padding of each row as pixels, which every reader drops; a
    // run past the padding is read differently by every reader: refused.
    const uint64_t padded = (uint64_t(width) * (four ? 4 : 8) + 31) / 32 * 32 / (four ? 4 : 8);
    auto past_the_row = [&](uint64_t end) {
        if (end <= padded) return false;
        why = "its RLE data runs past the end of row " + std::to_string(top_down ? y : rows - 1 - y) + " at column " +
              std::to_string(std::max<uint64_t>(x, width)) + " (its rows are " + std::to_string(width) + " pixels wide)";
        return true;
    };
    auto put = [&](uint8_t index) {
        if (x < width && y < rows) indices[size_t((top_down ? y : rows - 1 - y) * uint64_t(width) + x)] = index;
        ++x;
    };
    while (y < rows) {
        if (length - at < 2) return true;  // the data ends: the rest is left out
        const uint32_t count = data[at], value = data[at + 1];
        at += 2;
        if (count > 0) {
            if (past_the_row(x + count)) return false;
            for (uint32_t i = 0; i < count; ++i) put(uint8_t(four ? (i % 2 ? value & 15 : value >> 4) : value));
            continue;
        }
        if (value == 0) {
            x = 0;
            ++y;
        } else if (value == 1) {
            return true;
        } else if (value == 2) {
            if (length - at < 2) return refuse(why, "its RLE data ends inside a move");
            x += data[at];
            y += data[at + 1];
            at += 2;
        } else {
            const uint64_t bytes = four ? (value + 1) / 2 : value;
            if (length - at < bytes) return refuse(why, "its RLE data ends inside a run of pixels");
            if (past_the_row(x + value)) return false;
            for (uint32_t i = 0; i < value; ++i) put(uint8_t(four ? (i % 2 ? data[at + i / 2] & 15 : data[at + i / 2] >> 4) : data[at + i]));
            at += (bytes + 1) / 2 * 2;
            at = std::min<uint64_t>(at, length);
        }
    }
    return true;
}

// A picture of 1 to 8 bits a pixel: its palette, and its indices, plain or RLE.
bool read_indexed(const uint8_t* bytes, size_t length, const bmp_header& h, user_picture& out, std::string& why) {
    const bool top_down = h.height < 0;
    const uint32_t width = out.width, rows = out.height;
    const uint32_t most = 1u << h.depth;
    const uint32_t entries = h.used == 0 || h.used > most ? most : h.used;
    if (h.palette_at + uint64_t(entries) * h.entry_bytes > std::min<uint64_t>(length, std::max(h.pixels_at, h.palette_at)))
        return refuse(why, "its palette runs past its pixels or the end of the file");
    out.palette.resize(size_t(entries) * 3);
    for (uint32_t i = 0; i < entries; ++i) {
        const uint8_t* entry = bytes + h.palette_at + uint64_t(i) * h.entry_bytes;
        out.palette[3 * i] = entry[2];
        out.palette[3 * i + 1] = entry[1];
        out.palette[3 * i + 2] = entry[0];
    }
    out.indexed = true;
    out.indices.assign(size_t(uint64_t(width) * rows), 0);
    if (h.compression == 1 || h.compression == 2) {
        if (h.pixels_at < h.palette_at || h.pixels_at > length) return refuse(why, "its pixels begin outside the file");
        if (!decode_rle(bytes + h.pixels_at, length - h.pixels_at, h, rows, top_down, out.indices, why)) return false;
    } else {
        const uint64_t stride = (uint64_t(width) * h.depth + 31) / 32 * 4;
        if (!pixels_within(h, length, stride * rows, why)) return false;
        for (uint32_t y = 0; y < rows; ++y) {
            const uint8_t* row = bytes + h.pixels_at + stride * (top_down ? y : rows - 1 - y);
            for (uint32_t x = 0; x < width; ++x) out.indices[size_t(uint64_t(y) * width + x)] = index_in_row(row, x, h.depth);
        }
    }
    return colours_of_indices(out, why);
}

// The bit fields of a picture of 16 or 32 bits a pixel: its masks, or by default
// X1R5G5B5 and X8R8G8B8.
bool fields_of(const bmp_header& h, bit_field fields[4], std::string& why) {
    uint32_t masks[4] = {h.masks[0], h.masks[1], h.masks[2], h.masks[3]};
    if (!h.has_masks) {
        const uint32_t x1r5g5b5[4] = {0x7C00, 0x3E0, 0x1F, 0}, x8r8g8b8[4] = {0xFF0000, 0xFF00, 0xFF, 0};
        std::memcpy(masks, h.depth == 16 ? x1r5g5b5 : x8r8g8b8, sizeof masks);
    }
    for (int c = 0; c < 4; ++c)
        if (!make_field(masks[c], fields[c]) || (h.depth == 16 && masks[c] > 0xFFFF))
            return refuse(why, "its bit fields are not of bits that lie together within a pixel");
    if (!masks[0] && !masks[1] && !masks[2]) return refuse(why, "its bit fields hold no colour");
    return true;
}

// A picture of 16, 24 or 32 bits a pixel: its colours, and which pixels are not opaque.
bool read_direct(const uint8_t* bytes, size_t length, const bmp_header& h, user_picture& out, std::string& why) {
    const bool top_down = h.height < 0;
    const uint32_t width = out.width, rows = out.height;
    bit_field fields[4];
    if (h.depth != 24 && !fields_of(h, fields, why)) return false;
    const uint32_t pixel_bytes = h.depth / 8;
    const uint64_t stride = (uint64_t(width) * h.depth + 31) / 32 * 4;
    if (!pixels_within(h, length, stride * rows, why)) return false;
    out.rgb.resize(size_t(3 * uint64_t(width) * rows));
    uint8_t* rgb = out.rgb.data();
    const bit_field& alpha = fields[3];
    for (uint32_t y = 0; y < rows; ++y) {
        const uint8_t* row = bytes + h.pixels_at + stride * (top_down ? y : rows - 1 - y);
        for (uint32_t x = 0; x < width; ++x, rgb += 3) {
            const uint8_t* p = row + uint64_t(x) * pixel_bytes;
            if (h.depth == 24) {
                rgb[0] = p[2];
                rgb[1] = p[1];
                rgb[2] = p[0];
                continue;
            }
            const uint32_t pixel = h.depth == 16 ? u16le(p) : u32le(p);
            for (int c = 0; c < 3; ++c) rgb[c] = fields[c].of(pixel);
            if (alpha.mask && (pixel & alpha.mask) != alpha.mask) note_alpha(out, uint64_t(y) * width + x);
        }
    }
    return true;
}

}  // namespace

bool read_user_bmp(const uint8_t* bytes, size_t length, uint64_t largest_area, user_picture& out, std::string& why) {
    bmp_header h;
    if (!read_header(bytes, length, largest_area, h, why)) return false;
    out.width = uint32_t(h.width);
    out.height = uint32_t(h.height < 0 ? -h.height : h.height);
    return h.depth <= 8 ? read_indexed(bytes, length, h, out, why) : read_direct(bytes, length, h, out, why);
}

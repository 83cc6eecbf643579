// PNG file (ISO/IEC 15948), as tivoka-pack reads it; every number most significant byte
// first:
//   89 50 4E 47 0D 0A 1A 0A   signature
//   chunks: length (4), type (4), data, CRC-32 of type and data (4); IHDR first, IEND
//   last, PLTE before the first IDAT
//   IHDR  width (4), height (4), bit depth, colour type, compression 0, filter 0,
//         interlace 0 or 1 (Adam7); the depths of each colour type:
//           0 grey 1, 2, 4, 8, 16    2 RGB 8, 16    3 palette 1, 2, 4, 8
//           4 grey and alpha 8, 16   6 RGBA 8, 16
//   PLTE  1 to 256 entries of red, green, blue: a palette picture needs it, a grey one
//         has none
//   tRNS  after PLTE, before IDAT: a palette picture's alpha for its first entries
//         (one byte each, at most as many as PLTE has); a grey or RGB picture's one
//         colour that is transparent (two bytes a channel); none with an alpha channel
//   IDAT  one zlib stream, split over the chunks, of the rows (of each pass in turn when
//         interlaced), each a filter byte (0 to 4) and the row's bytes
// Samples are scaled to 8 bits as decoders scale them: 1, 2 and 4 bits by 255, 85 and 17,
// 16 bits to the nearest (v x 255 + 32767) / 65535. A pixel is wholly opaque when its
// alpha, so scaled, is 255.
// A chunk whose type begins with a capital letter is critical: no decoder may pass over
// one it does not know.
#include <libdeflate.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "big_endian.h"
#include "bitmap/user_png.h"

namespace {

// What a PNG file's header says, once its structure is checked.
struct png_header {
    uint32_t width = 0, height = 0;
    uint8_t depth = 0, colour_type = 0, interlace = 0;
};

bool refuse(std::string& why, const std::string& text) {
    why = text;
    return false;
}

const char* const CUT = "it is not a whole PNG file: ";

bool is(const uint8_t* type, const char* name) { return std::memcmp(type, name, 4) == 0; }

std::string type_text(const uint8_t* type) {
    std::string text;
    for (int i = 0; i < 4; ++i) text += type[i] >= 0x20 && type[i] < 0x7F ? char(type[i]) : '?';
    return text;
}

// Whether the depth is one of the colour type's; the depths it has, for the message.
bool depth_of_type(uint8_t depth, uint8_t type, const char*& depths) {
    switch (type) {
    case 0: depths = "1, 2, 4, 8 or 16"; return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3: depths = "1, 2, 4 or 8"; return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2: case 4: case 6: depths = "8 or 16"; return depth == 8 || depth == 16;
    default: depths = ""; return false;
    }
}

bool check_header(const uint8_t* data, uint64_t length, uint64_t largest_area, png_header& h, std::string& why) {
    if (length != 13) return refuse(why, "its IHDR chunk is " + std::to_string(length) + " bytes long, not 13");
    h.width = read_u32be(data);
    h.height = read_u32be(data + 4);
    h.depth = data[8];
    h.colour_type = data[9];
    h.interlace = data[12];
    if (h.width == 0 || h.height == 0 || h.width > 0x7FFFFFFF || h.height > 0x7FFFFFFF)
        return refuse(why, "its size " + std::to_string(h.width) + " x " + std::to_string(h.height) +
                               " is none a PNG picture has");
    if (uint64_t(h.width) * h.height > largest_area)
        return refuse(why, std::to_string(h.width) + " x " + std::to_string(h.height) + larger_than_any_picture(largest_area));
    const char* depths = "";
    if (h.colour_type == 1 || h.colour_type == 5 || h.colour_type > 6)
        return refuse(why, "its colour type " + std::to_string(h.colour_type) + " is none of PNG's (0, 2, 3, 4 or 6)");
    if (!depth_of_type(h.depth, h.colour_type, depths))
        return refuse(why, "its bit depth " + std::to_string(h.depth) + " is none of colour type " +
                               std::to_string(h.colour_type) + "'s (" + depths + ")");
    if (data[10] != 0) return refuse(why, "its compression method " + std::to_string(data[10]) + " is none of PNG's (0)");
    if (data[11] != 0) return refuse(why, "its filter method " + std::to_string(data[11]) + " is none of PNG's (0)");
    if (h.interlace > 1)
        return refuse(why, "its interlace method " + std::to_string(h.interlace) + " is none of PNG's (0 or 1)");
    return true;
}

uint32_t channels_of(uint8_t colour_type) {
    static const uint8_t CHANNELS[7] = {1, 0, 3, 1, 2, 0, 4};
    return CHANNELS[colour_type];
}

// Each pass of the rows as the stream holds them: its width and height in pixels (the
// whole picture when not interlaced, Adam7's seven passes when it is).
// Each pass's first pixel in the picture and its steps across and down.
struct pass_size {
    uint64_t width, height;
    uint32_t x0 = 0, y0 = 0, dx = 1, dy = 1;
};
std::vector<pass_size> passes_of(const png_header& h) {
    if (h.interlace == 0) return {{h.width, h.height}};
    static const uint32_t X0[7] = {0, 4, 0, 2, 0, 1, 0}, Y0[7] = {0, 0, 4, 0, 2, 0, 1};
    static const uint32_t DX[7] = {8, 8, 4, 4, 2, 2, 1}, DY[7] = {8, 8, 8, 4, 4, 2, 2};
    std::vector<pass_size> passes;
    for (int p = 0; p < 7; ++p) {
        const uint64_t w = (uint64_t(h.width) + DX[p] - 1 - X0[p]) / DX[p];
        const uint64_t ht = (uint64_t(h.height) + DY[p] - 1 - Y0[p]) / DY[p];
        if (h.width > X0[p] && h.height > Y0[p]) passes.push_back({w, ht, X0[p], Y0[p], DX[p], DY[p]});
    }
    return passes;
}

uint64_t row_bytes(const png_header& h, uint64_t width) { return (width * h.depth * channels_of(h.colour_type) + 7) / 8; }

// Inflates exactly `out.size()` bytes; false, with `why`, when the stream gives fewer or
// more, or is damaged. Nothing past the rows is inflated.
bool inflate_rows(const std::vector<uint8_t>& in, std::vector<uint8_t>& out, std::string& why) {
    libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
    if (!decompressor) return refuse(why, "there is not enough memory to inflate it");
    size_t got = 0;
    const libdeflate_result result =
        libdeflate_zlib_decompress(decompressor, in.data(), in.size(), out.data(), out.size(), &got);
    libdeflate_free_decompressor(decompressor);
    switch (result) {
    case LIBDEFLATE_SUCCESS: break;
    case LIBDEFLATE_INSUFFICIENT_SPACE: return refuse(why, "its pixels inflate to more than a picture of its size holds");
    default: return refuse(why, "its compressed pixels are damaged (not a valid zlib stream)");
    }
    if (got != out.size())
        return refuse(why, "its pixels inflate to " + std::to_string(got) + " bytes, where the rows of its size take " +
                               std::to_string(out.size()));
    return true;
}

uint8_t paeth(int a, int b, int c) {
    const int p = a + b - c, pa = p > a ? p - a : a - p, pb = p > b ? p - b : b - p, pc = p > c ? p - c : c - p;
    return uint8_t(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// Undoes the filters of a pass's rows in place, `left` bytes back for the byte to the
// left (a whole pixel, at least one byte).
bool unfilter(uint8_t* data, const pass_size& pass, uint64_t bytes, uint32_t left, std::string& why) {
    const uint8_t* previous = nullptr;
    for (uint64_t y = 0; y < pass.height; ++y) {
        uint8_t* line = data + y * (bytes + 1);
        const uint8_t filter = line[0];
        uint8_t* row = line + 1;
        const uint64_t first = std::min<uint64_t>(left, bytes);
        switch (filter) {
        case 0: break;
        case 1:
            for (uint64_t i = first; i < bytes; ++i) row[i] = uint8_t(row[i] + row[i - left]);
            break;
        case 2:
            if (previous)
                for (uint64_t i = 0; i < bytes; ++i) row[i] = uint8_t(row[i] + previous[i]);
            break;
        case 3:
            for (uint64_t i = 0; i < first; ++i) row[i] = uint8_t(row[i] + (previous ? previous[i] : 0) / 2);
            for (uint64_t i = first; i < bytes; ++i)
                row[i] = uint8_t(row[i] + (row[i - left] + (previous ? previous[i] : 0)) / 2);
            break;
        case 4:
            for (uint64_t i = 0; i < first; ++i) row[i] = uint8_t(row[i] + (previous ? previous[i] : 0));
            for (uint64_t i = first; i < bytes; ++i)
                row[i] = uint8_t(row[i] + (previous ? paeth(row[i - left], previous[i], previous[i - left])
                                                    : paeth(row[i - left], 0, 0)));
            break;
        default: return refuse(why, "a row has filter type " + std::to_string(filter) + ", none of PNG's (0 to 4)");
        }
        previous = row;
    }
    return true;
}

// What the chunks say besides the rows: the palette, and what is transparent.
struct png_extras {
    std::vector<uint8_t> palette;      // PLTE
    std::vector<uint8_t> alpha;        // tRNS of a palette picture: an entry's alpha
    bool keyed = false;                // tRNS of a grey or RGB picture
    uint32_t key[3] = {};              // its transparent colour's samples
};

// A sample as 8 bits.
inline uint8_t scaled(uint32_t value, uint32_t depth) {
    switch (depth) {
    case 16: return uint8_t((value * 255 + 32767) / 65535);
    case 8: return uint8_t(value);
    case 4: return uint8_t(value * 17);
    case 2: return uint8_t(value * 85);
    default: return uint8_t(value * 255);
    }
}

// Sample c of pixel x of an unfiltered row.
inline uint32_t sample(const uint8_t* row, uint64_t x, uint32_t c, uint32_t channels, uint32_t depth) {
    const uint64_t k = x * channels + c;
    if (depth == 8) return row[k];
    if (depth == 16) return uint32_t(row[2 * k]) << 8 | row[2 * k + 1];
    return index_in_row(row, uint32_t(x), depth);
}

// The pixels of the unfiltered rows as colours, and a palette picture's indices, each
// pass's pixels where the pass puts them.
bool make_pixels(const png_header& h, const std::vector<pass_size>& passes, const uint8_t* rows,
                 const png_extras& extras, user_picture& out, std::string& why) {
    const uint64_t area = uint64_t(h.width) * h.height;
    const uint32_t channels = channels_of(h.colour_type), depth = h.depth;
    const bool palette = h.colour_type == 3, has_alpha = h.colour_type == 4 || h.colour_type == 6;
    const uint32_t colour_channels = h.colour_type == 2 || h.colour_type == 6 ? 3 : 1;
    out.width = h.width;
    out.height = h.height;
    out.rgb.resize(size_t(3 * area));
    if (palette) {
        out.indexed = true;
        out.palette = extras.palette;
        out.indices.resize(size_t(area));
    }
    const uint32_t entries = out.palette_entries();
    // The forms tivoka writes, not interlaced: 8-bit indices and 8-bit RGB, a row at a time.
    if (h.interlace == 0 && h.depth == 8 && !extras.keyed && (h.colour_type == 3 || h.colour_type == 2)) {
        const uint64_t stride = row_bytes(h, h.width) + 1;
        for (uint32_t y = 0; y < h.height; ++y) {
            const uint8_t* row = rows + y * stride + 1;
            const uint64_t line = uint64_t(y) * h.width;
            if (h.colour_type == 2) {
                std::memcpy(&out.rgb[size_t(3 * line)], row, size_t(3) * h.width);
                continue;
            }
            std::memcpy(&out.indices[size_t(line)], row, h.width);
            for (uint32_t x = 0; x < h.width; ++x) {
                const uint32_t index = row[x];
                if (index >= entries)
                    return refuse(why, "a pixel's index, " + std::to_string(index) + ", lies beyond its palette of " +
                                           std::to_string(entries) + " colours");
                std::memcpy(&out.rgb[size_t(3 * (line + x))], &out.palette[3 * size_t(index)], 3);
                if (index < extras.alpha.size() && extras.alpha[index] != 255) note_alpha(out, line + x);
            }
        }
        return true;
    }
    uint64_t at = 0;
    for (const pass_size& pass : passes) {
        const uint64_t bytes = row_bytes(h, pass.width);
        for (uint64_t y = 0; y < pass.height; ++y, at += bytes + 1) {
            const uint8_t* row = rows + at + 1;
            const uint64_t line = (pass.y0 + y * pass.dy) * uint64_t(h.width);
            for (uint64_t x = 0; x < pass.width; ++x) {
                const uint64_t i = line + pass.x0 + x * pass.dx;
                uint8_t* rgb = &out.rgb[size_t(3 * i)];
                if (palette) {
                    const uint32_t index = sample(row, x, 0, 1, depth);
                    if (index >= entries)
                        return refuse(why, "a pixel's index, " + std::to_string(index) + ", lies beyond its palette of " +
                                               std::to_string(entries) + " colours");
                    out.indices[size_t(i)] = uint8_t(index);
                    std::memcpy(rgb, &out.palette[3 * size_t(index)], 3);
                    if (index < extras.alpha.size() && extras.alpha[index] != 255) note_alpha(out, i);
                    continue;
                }
                uint32_t values[4] = {};
                for (uint32_t c = 0; c < channels; ++c) values[c] = sample(row, x, c, channels, depth);
                for (uint32_t c = 0; c < 3; ++c) rgb[c] = scaled(values[colour_channels == 3 ? c : 0], depth);
                if (has_alpha) {
                    if (scaled(values[channels - 1], depth) != 255) note_alpha(out, i);
                } else if (extras.keyed && values[0] == extras.key[0] &&
                           (colour_channels == 1 || (values[1] == extras.key[1] && values[2] == extras.key[2]))) {
                    note_alpha(out, i);
                }
            }
        }
    }
    return true;
}

// A tRNS chunk, as the picture's colour type reads it.
bool read_transparency(const uint8_t* data, uint64_t size, const png_header& h, bool palette, png_extras& extras,
                       std::string& why) {
    if (h.colour_type == 4 || h.colour_type == 6)
        return refuse(why, "it has a tRNS chunk beside an alpha channel, which PNG does not allow");
    if (h.colour_type == 3) {
        if (!palette) return refuse(why, "its tRNS chunk comes before its palette (PLTE chunk)");
        if (size > extras.palette.size() / 3)
            return refuse(why, "its tRNS chunk holds " + std::to_string(size) + " alphas, more than its " +
                                   std::to_string(extras.palette.size() / 3) + " palette colours");
        extras.alpha.assign(data, data + size);
        return true;
    }
    const uint32_t samples = h.colour_type == 2 ? 3 : 1;
    if (size != 2 * samples)
        return refuse(why, "its tRNS chunk is " + std::to_string(size) + " bytes long, not " + std::to_string(2 * samples));
    const uint32_t mask = h.depth == 16 ? 0xFFFF : (1u << h.depth) - 1;
    for (uint32_t c = 0; c < samples; ++c) extras.key[c] = read_u16be(data + 2 * c) & mask;
    extras.keyed = true;
    return true;
}

}  // namespace

bool is_png_file(const uint8_t* bytes, size_t length) {
    static const uint8_t SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return length >= 8 && std::memcmp(bytes, SIGNATURE, 8) == 0;
}

bool read_user_png(const uint8_t* bytes, size_t length, uint64_t largest_area, user_picture& out, std::string& why) {
    png_header h;
    png_extras extras;
    std::vector<uint8_t> compressed;
    bool header = false, palette = false, pixels = false, end = false;
    for (uint64_t at = 8; !end;) {
        if (at == length) return refuse(why, std::string(CUT) + "it ends before its IEND chunk");
        if (length - at < 12) return refuse(why, std::string(CUT) + "a chunk runs past its end");
        const uint64_t size = read_u32be(bytes + at);
        if (size > length - at - 12) return refuse(why, std::string(CUT) + "a chunk runs past its end");
        const uint8_t* type = bytes + at + 4;
        const uint8_t* data = type + 4;
        const bool critical = !(type[0] & 0x20);
        if (critical && read_u32be(data + size) != libdeflate_crc32(0, type, size_t(size) + 4))
            return refuse(why, "its " + type_text(type) + " chunk is damaged (its CRC does not match)");
        at += size + 12;
        if (!header) {
            if (!is(type, "IHDR")) return refuse(why, "its first chunk is " + type_text(type) + ", not IHDR");
            if (!check_header(data, size, largest_area, h, why)) return false;
            header = true;
        } else if (is(type, "IHDR")) {
            return refuse(why, "it has a second IHDR chunk");
        } else if (is(type, "PLTE")) {
            if (pixels) return refuse(why, "its PLTE chunk follows its pixels");
            if (palette) return refuse(why, "it has a second PLTE chunk");
            if (size == 0 || size % 3 || size > 768)
                return refuse(why, "its palette is " + std::to_string(size) + " bytes long, not 1 to 256 colours of 3 bytes");
            if (h.colour_type == 0 || h.colour_type == 4) return refuse(why, "it is a grey picture with a palette, which PNG does not have");
            extras.palette.assign(data, data + size);
            palette = true;
        } else if (is(type, "tRNS")) {
            if (pixels) return refuse(why, "its tRNS chunk follows its pixels");
            if (!read_transparency(data, size, h, palette, extras, why)) return false;
        } else if (is(type, "IDAT")) {
            if (h.colour_type == 3 && !palette) return refuse(why, "it is a palette picture without a palette (PLTE chunk)");
            compressed.insert(compressed.end(), data, data + size);
            pixels = true;
        } else if (is(type, "IEND")) {
            end = true;
        } else if (critical) {
            return refuse(why, "it has a critical chunk " + type_text(type) + " that no decoder may pass over");
        }
    }
    if (!pixels) return refuse(why, "it has no pixels (no IDAT chunk)");
    const std::vector<pass_size> passes = passes_of(h);
    uint64_t total = 0;
    for (const pass_size& p : passes) total += p.height * (row_bytes(h, p.width) + 1);
    std::vector<uint8_t> rows(static_cast<size_t>(total));
    if (!inflate_rows(compressed, rows, why)) return false;
    const uint32_t left = std::max<uint32_t>(1, h.depth * channels_of(h.colour_type) / 8);
    uint64_t at = 0;
    for (const pass_size& p : passes) {
        if (!unfilter(rows.data() + at, p, row_bytes(h, p.width), left, why)) return false;
        at += p.height * (row_bytes(h, p.width) + 1);
    }
    return make_pixels(h, passes, rows.data(), extras, out, why);
}

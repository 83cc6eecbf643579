#include "bitmap/palette_indices.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "big_endian.h"

namespace {

uint32_t u16le(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t u32le(const uint8_t* p) { return u16le(p) | u16le(p + 2) << 16; }

palette_read bad(std::string& why, const char* text) {
    why = text;
    return palette_read::bad;
}

// Pixel x of a row of `depth`-bit indices, the leftmost in the highest bits, as both BMP
// and PNG pack them.
uint8_t index_in_row(const uint8_t* row, uint32_t x, uint32_t depth) {
    if (depth == 8) return row[x];
    const uint64_t bit = uint64_t(x) * depth;
    const uint32_t shift = 8 - depth - uint32_t(bit % 8);
    return uint8_t((row[bit / 8] >> shift) & ((1u << depth) - 1));
}

// Takes each row's indices, checking that every one names an entry of the palette.
bool take_rows(palette_pixels& out, const uint8_t* first_row, int64_t stride, uint32_t depth, std::string& why) {
    const uint32_t entries = uint32_t(out.palette.size() / 3);
    out.indices.resize(size_t(uint64_t(out.width) * out.height));
    uint8_t* to = out.indices.data();
    for (uint32_t y = 0; y < out.height; ++y) {
        const uint8_t* row = first_row + stride * int64_t(y);
        for (uint32_t x = 0; x < out.width; ++x) {
            const uint8_t index = index_in_row(row, x, depth);
            if (index >= entries) {
                why = "a pixel's index lies beyond its palette of " + std::to_string(entries) + " colours";
                return false;
            }
            *to++ = index;
        }
    }
    return true;
}

uint8_t paeth(int a, int b, int c) {
    const int p = a + b - c, pa = p > a ? p - a : a - p, pb = p > b ? p - b : b - p, pc = p > c ? p - c : c - p;
    return uint8_t(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// Undoes the rows' filters in place; a palette image has one byte a pixel at most, so
// the byte to the left is always one back.
bool unfilter(uint8_t* data, uint32_t rows, uint64_t row_bytes) {
    const uint8_t* previous = nullptr;
    for (uint32_t y = 0; y < rows; ++y) {
        uint8_t* line = data + y * (row_bytes + 1);
        const uint8_t filter = line[0];
        uint8_t* row = line + 1;
        for (uint64_t i = 0; i < row_bytes; ++i) {
            const int left = i ? row[i - 1] : 0, up = previous ? previous[i] : 0;
            const int up_left = previous && i ? previous[i - 1] : 0;
            switch (filter) {
            case 0: break;
            case 1: row[i] = uint8_t(row[i] + left); break;
            case 2: row[i] = uint8_t(row[i] + up); break;
            case 3: row[i] = uint8_t(row[i] + (left + up) / 2); break;
            case 4: row[i] = uint8_t(row[i] + paeth(left, up, up_left)); break;
            default: return false;
            }
        }
        previous = row;
    }
    return true;
}

// Inflates exactly `expected` bytes; false when the stream gives fewer or more.
bool inflate_exactly(const std::vector<uint8_t>& in, uint8_t* out, uint64_t expected) {
    z_stream stream;
    std::memset(&stream, 0, sizeof stream);
    if (inflateInit(&stream) != Z_OK) return false;
    uint8_t spare = 0;
    stream.next_in = const_cast<Bytef*>(in.data());
    stream.avail_in = uInt(in.size());
    stream.next_out = out;
    stream.avail_out = uInt(expected);
    int status = inflate(&stream, Z_FINISH);
    const bool filled = stream.avail_out == 0;
    if (filled && status != Z_STREAM_END) {
        // Anything more than the rows is a picture other than the header says.
        stream.next_out = &spare;
        stream.avail_out = 1;
        status = inflate(&stream, Z_FINISH);
        if (stream.avail_out == 0) status = Z_DATA_ERROR;
    }
    inflateEnd(&stream);
    return filled && status == Z_STREAM_END;
}

}  // namespace

palette_read read_bmp_palette_pixels(const uint8_t* bytes, size_t length, palette_pixels& out, std::string& why) {
    if (length < 26 || bytes[0] != 'B' || bytes[1] != 'M') return palette_read::not_indexed;
    const uint64_t pixels_at = u32le(bytes + 10), header = u32le(bytes + 14);
    if (header + 14 > length) return bad(why, "its header runs past the end of the file");
    int64_t width, height;
    uint32_t depth, compression = 0, used = 0, entry_bytes = 4;
    if (header == 12) {
        width = u16le(bytes + 18);
        height = u16le(bytes + 20);
        depth = u16le(bytes + 24);
        entry_bytes = 3;
    } else if (header >= 40) {
        width = int32_t(u32le(bytes + 18));
        height = int32_t(u32le(bytes + 22));
        depth = u16le(bytes + 28);
        compression = u32le(bytes + 30);
        used = u32le(bytes + 46);
    } else {
        return bad(why, "its header is of no known size");
    }
    if (depth != 1 && depth != 2 && depth != 4 && depth != 8) return palette_read::not_indexed;
    if (compression != 0) return bad(why, "its palette pixels are compressed, which is not taken");
    const bool top_down = height < 0;
    if (top_down) height = -height;
    if (width <= 0 || height <= 0 || uint64_t(width) * uint64_t(height) > LARGEST_PICTURE_AREA)
        return bad(why, "its size is not taken");
    const uint32_t most = 1u << depth;
    if (used == 0 || used > most) used = most;
    const uint64_t palette_at = 14 + header;
    if (palette_at + uint64_t(used) * entry_bytes > std::min<uint64_t>(length, pixels_at))
        return bad(why, "its palette runs past its pixels or the end of the file");
    out.palette.resize(size_t(used) * 3);
    for (uint32_t i = 0; i < used; ++i) {
        const uint8_t* entry = bytes + palette_at + uint64_t(i) * entry_bytes;
        out.palette[3 * i] = entry[2];
        out.palette[3 * i + 1] = entry[1];
        out.palette[3 * i + 2] = entry[0];
    }
    out.width = uint32_t(width);
    out.height = uint32_t(height);
    const uint64_t stride = (uint64_t(width) * depth + 31) / 32 * 4;
    if (pixels_at > length || stride * uint64_t(height) > length - pixels_at)
        return bad(why, "its pixels run past the end of the file");
    const uint8_t* first = bytes + pixels_at + (top_down ? 0 : stride * uint64_t(height - 1));
    if (!take_rows(out, first, top_down ? int64_t(stride) : -int64_t(stride), depth, why)) return palette_read::bad;
    return palette_read::read;
}

bool png_chunks::is_png() const {
    static const uint8_t SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return length_ >= 8 && std::memcmp(bytes_, SIGNATURE, 8) == 0;
}

bool png_chunks::next() {
    if (cut_ || (at_ && is("IEND")) || next_ >= length_) return false;
    at_ = next_;
    if (length_ - at_ < 12 || read_u32be(bytes_ + at_) > length_ - at_ - 12) {
        cut_ = true;
        return false;
    }
    chunk_ = read_u32be(bytes_ + at_);
    next_ = at_ + chunk_ + 12;
    return true;
}

bool png_chunks::is(const char* type) const { return std::memcmp(bytes_ + at_ + 4, type, 4) == 0; }

namespace {

// The bytes the rows of a PNG of that header inflate to at most: a filter byte and the
// pixels of each row, with room for the seven passes of an interlaced picture.
uint64_t most_inflated(const uint8_t* head) {
    static const uint8_t CHANNELS[7] = {1, 0, 3, 1, 2, 0, 4};
    const uint64_t width = read_u32be(head), height = read_u32be(head + 4);
    const uint64_t bits = uint64_t(head[8]) * (head[9] < 7 ? CHANNELS[head[9]] : 4);
    return height * ((width * bits + 7) / 8 + 1) + (head[12] ? 7 * (height + 8) * (bits / 8 + 2) : 0);
}

// Whether the stream inflates to at most `most` bytes, counted through a small window.
bool inflates_within(const std::vector<uint8_t>& in, uint64_t most) {
    z_stream stream;
    std::memset(&stream, 0, sizeof stream);
    if (inflateInit(&stream) != Z_OK) return false;
    stream.next_in = const_cast<Bytef*>(in.data());
    stream.avail_in = uInt(in.size());
    uint8_t window[16384];
    uint64_t total = 0;
    int status = Z_OK;
    while (status == Z_OK && total <= most) {
        stream.next_out = window;
        stream.avail_out = sizeof window;
        status = inflate(&stream, Z_NO_FLUSH);
        total += sizeof window - stream.avail_out;
        if (status == Z_BUF_ERROR && stream.avail_in == 0) break;  // the stream is cut: the decoder says so
    }
    inflateEnd(&stream);
    return total <= most;
}

}  // namespace

bool png_within_its_size(const uint8_t* bytes, size_t length, std::string& why) {
    png_chunks chunks(bytes, length);
    if (!chunks.is_png()) return true;
    std::vector<uint8_t> compressed;
    uint64_t most = 0;
    while (chunks.next()) {
        if (chunks.is("IHDR") && chunks.length() == 13) most = most_inflated(chunks.data());
        if (chunks.is("IDAT")) compressed.insert(compressed.end(), chunks.data(), chunks.data() + chunks.length());
    }
    if (chunks.cut()) {
        why = "it is not a whole PNG file: a chunk runs past its end";
        return false;
    }
    if (!inflates_within(compressed, most)) {
        why = "its pixels inflate to more than a picture of its size holds";
        return false;
    }
    return true;
}

palette_read read_png_palette_pixels(const uint8_t* bytes, size_t length, palette_pixels& out, std::string& why) {
    png_chunks chunks(bytes, length);
    if (!chunks.is_png() || !chunks.next()) return palette_read::not_indexed;
    if (!chunks.is("IHDR") || chunks.length() != 13) return bad(why, "it does not start with its header");
    const uint8_t* head = chunks.data();
    const uint32_t width = read_u32be(head), height = read_u32be(head + 4), depth = head[8];
    if (head[9] != 3) return palette_read::not_indexed;
    if (head[12] != 0) return palette_read::not_indexed;  // interlaced: taken by its colours
    if (depth != 1 && depth != 2 && depth != 4 && depth != 8) return bad(why, "its bit depth is not a palette's");
    if (width == 0 || height == 0 || uint64_t(width) * height > LARGEST_PICTURE_AREA)
        return bad(why, "its size is not taken");
    std::vector<uint8_t> compressed;
    bool have_palette = false;
    while (chunks.next()) {
        if (chunks.is("PLTE")) {
            if (chunks.length() == 0 || chunks.length() % 3 != 0 || chunks.length() > 768)
                return bad(why, "its palette is not of 1 to 256 colours");
            out.palette.assign(chunks.data(), chunks.data() + chunks.length());
            have_palette = true;
        } else if (chunks.is("IDAT")) {
            compressed.insert(compressed.end(), chunks.data(), chunks.data() + chunks.length());
        }
    }
    if (chunks.cut()) return bad(why, "a chunk runs past the end of the file");
    if (!have_palette) return bad(why, "it has no palette");
    const uint64_t row_bytes = (uint64_t(width) * depth + 7) / 8;
    std::vector<uint8_t> rows(size_t((row_bytes + 1) * height));
    if (!inflate_exactly(compressed, rows.data(), rows.size()) || !unfilter(rows.data(), height, row_bytes))
        return bad(why, "its pixels do not inflate to its rows");
    out.width = width;
    out.height = height;
    if (!take_rows(out, rows.data() + 1, int64_t(row_bytes + 1), depth, why)) return palette_read::bad;
    return palette_read::read;
}

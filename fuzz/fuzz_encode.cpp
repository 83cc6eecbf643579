// Fuzz target: whatever picture tivoka-pack's encoder accepts decodes, with the
// extraction's own decoders, to the picture it shows (show_record_picture), but for the
// last pixel of a 4-bit picture of an odd count, which the decoder takes from the pixel
// buffer as the picture before left it.
//
// Input layout:
//   byte  0     % 4: the form (8-bit, 4-bit, direct colour) or a screen
//   bytes 1-2   width, big-endian, modulo 1024 (a screen's is always 320 x 240)
//   bytes 3-4   height, the same
//   byte  5     palette words (standard palette forms; a screen has 16)
//   bytes 6 ..  the palette words, then the pixels: indices or colour words, the bytes
//               taken over and over when they run out
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "archive/buffers.h"
#include "archive/record_encoding.h"
#include "archive/screen.h"
#include "archive/standard_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 7) return 0;
    static archive_buffers buffers;
    static const bool allocated = allocate_buffers(buffers, false);
    if (!allocated) __builtin_trap();
    const bool screen = data[0] % 4 == 3;
    record_picture p;
    static const picture_form FORMS[3] = {picture_form::palette_8, picture_form::palette_4, picture_form::direct};
    p.form = screen ? picture_form::palette_4 : FORMS[data[0] % 4];
    p.width = screen ? SCREEN_WIDTH : (uint32_t(data[1]) << 8 | data[2]) % 1024;
    p.height = screen ? SCREEN_HEIGHT : (uint32_t(data[3]) << 8 | data[4]) % 1024;
    const uint8_t* bytes = data + 6;
    const size_t length = size - 6;
    size_t at = 0;
    auto next = [&] { return bytes[at++ % length]; };
    const size_t words = screen ? SCREEN_COLOURS : p.form == picture_form::direct ? 0 : data[5];
    for (size_t i = 0; i < words; ++i) p.palette.push_back(uint16_t((next() << 8 | next()) & 0x7FFF));
    const uint64_t area = uint64_t(p.width) * p.height;
    if (!screen && standard_record_fit(p.form, p.width, p.height, p.palette.size()) != record_fit::fits) return 0;
    const unsigned colours = palette_size_of(p.form);
    for (uint64_t i = 0; i < area; ++i) {
        if (p.form == picture_form::direct)
            p.colours.push_back(uint16_t((next() << 8 | next()) & 0x7FFF));
        else
            p.indices.push_back(uint8_t(next() % colours));
    }
    const std::vector<uint8_t> record = screen ? encode_screen_record(p) : encode_standard_record(p);
    if (record.size() > RECORD_BUFFER_SIZE) __builtin_trap();
    std::memcpy(buffers.record.data(), record.data(), record.size());
    std::memset(buffers.pixels.data(), 0, buffers.pixels.size());
    uint8_t table[PALETTE_TABLE_SIZE];
    std::memcpy(table, buffers.palette, sizeof table);
    picture image;
    image.palette = buffers.palette;
    image.pixels = buffers.pixels.data();
    const record_result result = screen ? decode_screen(buffers, image) : decode_standard_record(buffers, image);
    if (result != record_result::decoded || image.form != p.form) __builtin_trap();
    image.palette_size = palette_size_of(image.form);
    shown_picture got, wanted;
    show_picture(image, got);
    show_record_picture(p, table, wanted);
    // The odd last 4-bit pixel: the byte the pixel buffer held, here 0.
    if (p.form == picture_form::palette_4 && area % 2) wanted.pixels[size_t(area - 1)] = 0;
    if (got != wanted) __builtin_trap();
    return 0;
}

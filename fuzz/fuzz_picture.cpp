// Fuzz target: arbitrary bytes as a user's picture, through the checks and decoders
// tivoka-pack reads pictures with (stb_image, and the palette readers of BMP and PNG on
// their own as well). Whatever is taken must hold together: its pixels as many as its
// size says, and every index within its palette.
#include <cstddef>
#include <cstdint>
#include <string>

#include "bitmap/palette_indices.h"
#include "bitmap/user_picture.h"

namespace {

void check_palette_pixels(const palette_pixels& read) {
    const size_t entries = read.palette.size() / 3;
    if (read.indices.size() != size_t(read.width) * read.height || entries == 0 || entries > 256) __builtin_trap();
    for (uint8_t index : read.indices)
        if (index >= entries) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string why;
    user_picture picture;
    if (read_user_picture(data, size, picture, why)) {
        const uint64_t area = uint64_t(picture.width) * picture.height;
        if (area == 0 || area > LARGEST_PICTURE_AREA || picture.rgb.size() != 3 * area) __builtin_trap();
        if (picture.indexed) {
            if (picture.indices.size() != area) __builtin_trap();
            for (uint8_t index : picture.indices)
                if (index >= picture.palette_entries()) __builtin_trap();
        }
    } else if (why.empty()) {
        __builtin_trap();  // a refusal always says why
    }
    for (auto reader : {read_bmp_palette_pixels, read_png_palette_pixels}) {
        palette_pixels read;
        if (reader(data, size, read, why) == palette_read::read) check_palette_pixels(read);
    }
    return 0;
}

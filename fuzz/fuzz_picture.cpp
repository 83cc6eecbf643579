// Fuzz target: arbitrary bytes as a user's picture, through the readers tivoka-pack reads
// pictures with (the tool's own BMP and PNG readers). Whatever is taken must hold together: its pixels as many as its size
// says, every index within its palette and showing its entry's colour.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "archive/format.h"
#include "bitmap/picture_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string why;
    user_picture picture;
    if (!read_user_picture(data, size, LARGEST_PICTURE_AREA, picture, why)) {
        if (why.empty()) __builtin_trap();  // a refusal always says why
        return 0;
    }
    const uint64_t area = uint64_t(picture.width) * picture.height;
    if (area == 0 || area > LARGEST_PICTURE_AREA || picture.rgb.size() != 3 * area) __builtin_trap();
    if (picture.translucent > area || (picture.translucent && picture.first_translucent >= area)) __builtin_trap();
    if (!picture.indexed) return 0;
    const uint32_t entries = picture.palette_entries();
    if (picture.indices.size() != area || entries == 0 || entries > 256) __builtin_trap();
    for (uint64_t i = 0; i < area; ++i) {
        const uint8_t index = picture.indices[i];
        if (index >= entries || std::memcmp(&picture.rgb[3 * i], &picture.palette[3 * size_t(index)], 3) != 0)
            __builtin_trap();
    }
    return 0;
}

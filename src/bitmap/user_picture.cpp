#include "bitmap/user_picture.h"

#include <cstring>

#include "bitmap/user_bmp.h"
#include "bitmap/user_picture_parts.h"
#include "bitmap/user_png.h"

// stb_image takes PNG only, from memory, and nothing larger than the archive's pictures
// could ever be.
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_MAX_DIMENSIONS 65535
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#endif
// For an empty IDAT chunk stb_image copies zero bytes to a null pointer, which the C
// library leaves undefined; its copies go through this, which skips empty ones.
static void* stb_copy(void* to, const void* from, size_t length) { return length ? std::memcpy(to, from, length) : to; }
#define memcpy stb_copy
#include <stb_image.h>
#undef memcpy
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace {

bool refuse(std::string& why, const std::string& text) {
    why = text;
    return false;
}

// The colours stb_image decodes, with their alpha: 16-bit channels rounded to 8 bits.
bool decode_png_colours(const uint8_t* bytes, size_t length, const png_header& header, user_picture& out,
                        std::string& why) {
    int width = 0, height = 0, channels = 0;
    const bool deep = header.depth == 16;
    void* decoded = deep ? static_cast<void*>(stbi_load_16_from_memory(bytes, int(length), &width, &height, &channels, 4))
                         : static_cast<void*>(stbi_load_from_memory(bytes, int(length), &width, &height, &channels, 4));
    if (!decoded) return refuse(why, std::string("it cannot be decoded (") + stbi_failure_reason() + ")");
    if (uint32_t(width) != header.width || uint32_t(height) != header.height) {
        stbi_image_free(decoded);
        return refuse(why, "its size reads differently from its header and its pixels");
    }
    const uint64_t area = uint64_t(width) * uint64_t(height);
    const uint8_t* narrow = static_cast<const uint8_t*>(decoded);
    const uint16_t* wide = static_cast<const uint16_t*>(decoded);
    std::vector<uint8_t> rgb(size_t(3 * area));
    for (uint64_t i = 0; i < area; ++i) {
        for (int c = 0; c < 4; ++c) {
            const uint32_t value = deep ? (uint32_t(wide[4 * i + c]) * 255 + 32767) / 65535 : narrow[4 * i + c];
            if (c < 3) rgb[size_t(3 * i + c)] = uint8_t(value);
            else if (value != 255) note_alpha(out, i);
        }
    }
    stbi_image_free(decoded);
    if (out.indexed && rgb != out.rgb) return refuse(why, "its palette and its pixels do not read as the same picture");
    out.rgb = std::move(rgb);
    out.width = header.width;
    out.height = header.height;
    return true;
}

}  // namespace

std::string too_long_for_a_picture(uint64_t length) {
    return "it is " + std::to_string(length) + " bytes long, longer than a file of any picture of the archive (at most " +
           std::to_string(LARGEST_PICTURE_FILE >> 20) + " MiB)";
}

bool read_user_picture(const uint8_t* bytes, size_t length, uint64_t largest_area, user_picture& out,
                       std::string& why) {
    out = user_picture();
    if (length > LARGEST_PICTURE_FILE) return refuse(why, too_long_for_a_picture(length));
    static const uint8_t PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (length >= 8 && std::memcmp(bytes, PNG_SIGNATURE, 8) == 0) {
        png_header header;
        return check_user_png(bytes, length, largest_area, header, out, why) &&
               decode_png_colours(bytes, length, header, out, why);
    }
    if (length >= 2 && bytes[0] == 'B' && bytes[1] == 'M') return read_user_bmp(bytes, length, largest_area, out, why);
    return refuse(why, "it is not a BMP or PNG picture");
}

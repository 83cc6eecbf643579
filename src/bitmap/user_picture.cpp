#include "bitmap/user_picture.h"

#include <cstring>

// stb_image takes PNG and BMP only, from memory, and nothing larger than the archive's
// pictures could ever be.
#define STBI_ONLY_PNG
#define STBI_ONLY_BMP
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

// The file's palette reading must give the very colours stb_image decoded; where it does
// not, one of the two misread the file, and it is not taken.
bool same_colours(const user_picture& picture) {
    const uint8_t* rgb = picture.rgb.data();
    for (size_t i = 0; i < picture.indices.size(); ++i, rgb += 3)
        if (std::memcmp(rgb, picture.palette.data() + 3 * size_t(picture.indices[i]), 3) != 0) return false;
    return true;
}

}  // namespace

bool read_user_picture(const uint8_t* bytes, size_t length, user_picture& out, std::string& why) {
    out = user_picture();
    if (length > LARGEST_PICTURE_FILE) {
        why = "it is larger than any picture of the archive could be";
        return false;
    }
    if (!png_within_its_size(bytes, length, why)) return false;
    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_memory(bytes, int(length), &width, &height, &channels)) {
        why = std::string("it is not a BMP or PNG picture (") + stbi_failure_reason() + ")";
        return false;
    }
    if (width <= 0 || height <= 0 || uint64_t(width) * uint64_t(height) > LARGEST_PICTURE_AREA) {
        why = std::to_string(width) + " x " + std::to_string(height) + " is larger than any picture of the archive";
        return false;
    }
    int got_width = 0, got_height = 0;
    uint8_t* rgb = stbi_load_from_memory(bytes, int(length), &got_width, &got_height, &channels, 3);
    if (!rgb) {
        why = std::string("it cannot be decoded (") + stbi_failure_reason() + ")";
        return false;
    }
    out.width = uint32_t(got_width);
    out.height = uint32_t(got_height);
    out.rgb.assign(rgb, rgb + size_t(3 * uint64_t(out.width) * out.height));
    stbi_image_free(rgb);
    if (got_width != width || got_height != height) {
        why = "its size reads differently from its header and its pixels";
        return false;
    }

    palette_pixels indexed;
    palette_read read = read_png_palette_pixels(bytes, length, indexed, why);
    if (read == palette_read::not_indexed) read = read_bmp_palette_pixels(bytes, length, indexed, why);
    if (read == palette_read::bad) return false;
    if (read == palette_read::read) {
        out.indexed = true;
        out.indices = std::move(indexed.indices);
        out.palette = std::move(indexed.palette);
        if (indexed.width != out.width || indexed.height != out.height || !same_colours(out)) {
            why = "its palette and its pixels do not read as the same picture";
            return false;
        }
    }
    return true;
}

#include "bitmap/picture_reader.h"

#include <cstring>

#include "bitmap/user_bmp.h"
#include "bitmap/user_png.h"

bool read_user_picture(const uint8_t* bytes, size_t length, uint64_t largest_area, user_picture& out,
                       std::string& why) {
    out = user_picture();
    if (length > LARGEST_PICTURE_FILE) {
        why = too_long_for_a_picture(length);
        return false;
    }
    if (is_png_file(bytes, length)) return read_user_png(bytes, length, largest_area, out, why);
    if (length >= 2 && bytes[0] == 'B' && bytes[1] == 'M') return read_user_bmp(bytes, length, largest_area, out, why);
    why = "it is not a BMP or PNG picture";
    return false;
}

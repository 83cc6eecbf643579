#include "bitmap/user_picture.h"

#include <cstring>

bool colours_of_indices(user_picture& picture, std::string& why) {
    const uint32_t entries = picture.palette_entries();
    picture.rgb.resize(3 * picture.indices.size());
    for (size_t i = 0; i < picture.indices.size(); ++i) {
        const uint8_t index = picture.indices[i];
        if (index >= entries) {
            why = "a pixel's index, " + std::to_string(index) + ", lies beyond its palette of " + std::to_string(entries) +
                  " colours";
            return false;
        }
        std::memcpy(&picture.rgb[3 * i], &picture.palette[3 * size_t(index)], 3);
    }
    return true;
}

std::string larger_than_any_picture(uint64_t largest_area) {
    return " is larger than any picture of the archive (at most " + std::to_string(largest_area) + " pixels)";
}

std::string too_long_for_a_picture(uint64_t length) {
    return "it is " + std::to_string(length) + " bytes long, longer than a file of any picture of the archive (at most " +
           std::to_string(LARGEST_PICTURE_FILE >> 20) + " MiB)";
}

// A user's picture file, BMP or PNG, known by its first bytes and read by the tool's
// own reader of its format. Sizes are judged from the header before a byte of the
// pixels is decoded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "bitmap/user_picture.h"

// The picture in `bytes`, of at most `largest_area` pixels; false, with `why` saying it
// in a few words, when it is not a BMP or PNG picture that can be taken.
bool read_user_picture(const uint8_t* bytes, size_t length, uint64_t largest_area, user_picture& out,
                       std::string& why);

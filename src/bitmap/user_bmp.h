// BMP files as users' pictures, by the tool's own reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "bitmap/user_picture.h"

// The whole picture of a BMP file, of at most `largest_area` pixels.
bool read_user_bmp(const uint8_t* bytes, size_t length, uint64_t largest_area, user_picture& out, std::string& why);

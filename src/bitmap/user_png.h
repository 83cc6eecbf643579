// PNG files as users' pictures, decoded by the tool's own reader: every chunk checked
// before its pixels are inflated, the rows inflated to exactly their size by libdeflate
// and unfiltered here, then made colours (and a palette picture's indices).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "bitmap/user_picture.h"

// Whether the bytes begin with PNG's signature.
bool is_png_file(const uint8_t* bytes, size_t length);

// The whole picture of a PNG file, of at most `largest_area` pixels: its chunks within
// the file and in their order, its header of a size and form PNG has, its pixels
// inflating to exactly the rows its header takes (inflated no further), each row's
// filter one of PNG's, and for a palette picture every index within its palette.
bool read_user_png(const uint8_t* bytes, size_t length, uint64_t largest_area, user_picture& out, std::string& why);

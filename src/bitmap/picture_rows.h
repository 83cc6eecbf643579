// A picture's rows as both file formats store them.
#pragma once

#include <cstdint>

#include "picture.h"

// The bytes of one row in a file, without padding: 4-bit rows start on a high nibble,
// and a row of an odd width ends in a low nibble 0.
uint32_t row_length(const picture& p);
// Row y (0 the top) in that form.
void copy_row(const picture& p, uint32_t y, uint8_t* out);

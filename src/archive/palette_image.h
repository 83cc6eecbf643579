// The palette image that standard records and portraits both hold.
#pragma once

#include <cstdint>

#include "archive/buffers.h"
#include "archive/record_result.h"

// A record's palette: its `count` big-endian colour words replace the first `count`
// entries of the palette table; the others keep what earlier records left there.
void load_palette_words(uint8_t* table, const uint8_t* words, uint32_t count);

// palette_count colour words at palette_offset, then pixel_bytes bytes of pixels, of
// which the writer will read pixel_reach bytes: copied to the palette table and the
// pixel buffer when all of it fits; otherwise a refusal, and nothing copied.
record_result copy_palette_image(archive_buffers& buffers, uint32_t palette_offset, uint32_t palette_count,
                                 uint64_t pixel_bytes, uint64_t pixel_reach);

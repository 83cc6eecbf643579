// The palette image that standard records and portraits both hold.
#pragma once

#include <cstdint>

#include "archive/buffers.h"
#include "archive/record_result.h"

// palette_count colour words at palette_offset, then pixel_bytes bytes of pixels, of
// which the writer will read pixel_reach bytes: copied to the palette table and the
// pixel buffer when all of it fits; otherwise a refusal, and nothing copied. Only the
// first palette-count entries of the palette table are replaced.
record_result copy_palette_image(archive_buffers& buffers, uint32_t palette_offset, uint32_t palette_count,
                                 uint64_t pixel_bytes, uint64_t pixel_reach);

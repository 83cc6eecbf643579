// Reading the archive's records and decoding them into the extraction state.
#pragma once

#include <cstdint>

// Reads entry n's record into the record buffer from `destination_offset` on (0, or 16
// for a portrait's overlay record). RECORD_READ when it was read whole (or as far as the
// buffer holds); RECORD_CUT when the archive ends inside it, the rest of the buffer
// keeping what it held; SKIP_RECORD_UNREAD when it was not read at all. For the last
// two, extraction.read_problem says what happened.
constexpr int RECORD_READ = 0;
constexpr int RECORD_CUT = 1;
int read_entry(int n, uint32_t destination_offset);

// 256, 16, DIRECT_COLOUR, NOT_STANDARD_RECORD, or a SKIP_ code (decoder_result.h).
int decode_standard_record();

// The palette image both standard records and portraits hold: palette_count colour
// words at palette_offset, then pixel_bytes bytes of pixels, of which the writer will
// read pixel_reach bytes. Copied to the palette table and the pixel buffer when all of
// it fits; DECODED or a SKIP_ code, and nothing copied.
int copy_palette_image(uint32_t palette_offset, uint32_t palette_count, uint64_t pixel_bytes, uint64_t pixel_reach);

// Standard records of depth 24 are expanded by the decoder: the pixel buffer holds
// width x height 3-byte pixels (blue, green, red) when it returns DIRECT_COLOUR.

// Entries the standard decoder rejected: decided by the entry number alone.
void dispatch_special_entry(const char* prefix, int n);

// One line on standard error for an entry that gives no file because of a SKIP_ code.
// A record that was not read also makes the run end with status 1.
void report_not_written(const char* prefix, int n, int result);

// Special-entry handlers: DECODED or a SKIP_ code.
int decode_screen();
int compose_sheet(uint32_t rows, uint32_t frames);
int load_portrait_base();
int overlay_portrait_parts();

// Draws one frame onto the pixel buffer, byte 0 transparent, with the current width
// as the stride. The caller makes sure the w x h source bytes lie in the record buffer.
void blit_transparent(const uint8_t* source, int64_t x, int64_t y, uint32_t w, uint32_t h);
// The same onto a canvas of the pixel buffer's size (a frame's copy of the picture).
void blit_onto(uint8_t* canvas, int64_t stride, const uint8_t* source, int64_t x, int64_t y, uint32_t w, uint32_t h);

// With --frames (extraction.frames set): a sheet's or a portrait's other frames, each
// drawn on a copy of the picture, so that the extraction state is as without them, and
// written after the entry's own picture. A portrait keeps its base picture before its
// parts are drawn.
void write_sheet_frames(const char* prefix, int n, uint32_t rows, uint32_t frames);
void keep_portrait_base();
void write_portrait_frames(const char* prefix, int n);

constexpr int FIRST_PORTRAIT = 1183;
constexpr int LAST_PORTRAIT = 1437;
// Overlay record of each portrait, element k for entry FIRST_PORTRAIT + k.
extern const int16_t OVERLAY_TABLE[LAST_PORTRAIT - FIRST_PORTRAIT + 1];

// Writing the pictures: naming each file, encoding it as BMP or PNG and publishing it,
// or, when listing, recording what would be written.
#pragma once

#include <cstdint>
#include <string>

// Writes the current image as a 4-bit (palette_size 16) or 8-bit (256) palette picture.
void write_indexed_bitmap(const char* prefix, int n, int palette_size);

// Writes the current image as a direct-colour picture. The pixel buffer holds it as
// 3-byte pixels (blue, green, red) already: the decoder expanded the colour words.
void write_direct_bitmap(const char* prefix, int n);

// Writes frame f of entry n (f > 0) as an 8-bit picture of the current width, height
// and palette, whose pixels are `pixels`: CGKWZxxx_FF.BMP (or .PNG).
void write_frame_bitmap(const char* prefix, int n, int frame, const uint8_t* pixels);

// The directory the files go to (with its trailing separator, or empty), and whether
// they are PNG files and whether they are listed rather than written
// (extraction.png_files, extraction.listing). Reserves the room for every file name of
// the pass, so that naming a file never allocates. False when the PNG encoder has no
// memory.
bool configure_output(const std::string& directory, bool png, bool listing);

// One line on standard error (when listing, the entry's note): entry n's file was not
// written, and why; or something about it, written all the same.
void report_skipped(const char* prefix, int n, const char* reason);
void report_problem(const char* prefix, int n, const char* problem);

// Naming and writing of the BMP files.
#pragma once

#include <string>

// Writes the current image as a 4-bit (palette_size 16) or 8-bit (256) BMP file.
void write_indexed_bitmap(const char* prefix, int n, int palette_size);

// Writes the current image as a 24-bit BMP file. The pixel buffer holds it as 3-byte
// pixels (blue, green, red) already: the decoder expanded the colour words.
void write_direct_bitmap(const char* prefix, int n);

// The directory the files go to (with its trailing separator, or empty). Reserves the
// room for every file name of the pass, so that naming a file never allocates.
void set_output_directory(const std::string& directory);

// One line on standard error: entry n's file was not written, and why.
void report_skipped(const char* prefix, int n, const char* reason);
// One line on standard error about entry n's file, which is written all the same.
void report_problem(const char* prefix, int n, const char* problem);

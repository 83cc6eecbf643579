// The gallery (--gallery): index.html in the output directory, one page showing every
// picture the run wrote, built after the pass from what the writers recorded.
#pragma once

#include <cstdint>

// Makes room for the record of every picture of the pass, so that recording one never
// allocates (without memory, the allocation ends the run as any before the pass does).
void prepare_gallery();

// Records picture `frame` (0: the entry's own) of entry n, of the entry's kind
// (extraction.entry.kind); `written` is false for a picture that has no file.
void record_for_gallery(int n, int frame, uint32_t width, uint32_t height, bool written);

// Publishes index.html whole, as the pictures are. False, with a line on standard
// error, when it cannot be.
bool write_gallery(const char* prefix);

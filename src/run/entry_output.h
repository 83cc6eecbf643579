// What becomes of a decoded entry: its picture and its other frames written as BMP or
// PNG files through the one publishing path, recorded for the gallery, or, when
// listing, only noted; and the lines said of it.
#pragma once

#include "picture.h"
#include "run/pass.h"

// Writes entry n's picture, then, with --frames, each of its other frames that differs
// from every picture written for it before. False when a file could not be created or
// written: that is said, and the pass ends.
bool write_entry(pass_state& state, int n);

// One line on standard error (when listing, the entry's note): entry n's file was not
// written, and why; or something about it, written all the same.
void report_skipped(pass_state& state, int n, const char* reason);
void report_problem(pass_state& state, int n, const char* problem);

// index.html, published whole as the pictures are. False, with a line on standard
// error, when it cannot be.
bool write_gallery(pass_state& state);

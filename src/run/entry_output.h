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
// written, and why, in the words for one entry and for several in a row (entries in a
// row not written for the same reason are said in one line); or something about it,
// written all the same.
void report_skipped(pass_state& state, int n, const char* reason, const char* together);
void report_skipped(pass_state& state, int n, const char* reason);
void report_problem(pass_state& state, int n, const char* problem);

// Says the run of entries not written that waits to be said; every other line on
// standard error comes after it.
void say_pending(pass_state& state);

// The summary of a pass that had a problem: "tivoka: 292 pictures written, 1259
// entries not written", with ", 312 frames written" when frames were asked for.
void say_summary(pass_state& state);

// index.html, published whole as the pictures are. False, with a line on standard
// error, when it cannot be.
bool write_gallery(pass_state& state);

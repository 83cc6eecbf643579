// What becomes of a decoded entry, step by step: its picture and its other frames
// written as BMP or PNG files through the one publishing path, recorded for the gallery,
// or, when listing, only noted; and the lines said of it.
#pragma once

#include "run/pass_state.h"

// The messages of a file that cannot be created: each form with its own ("errror" with
// three r's is how the tool has always said it for palette pictures).
extern const char* const PALETTE_CREATE_ERROR;
extern const char* const DIRECT_CREATE_ERROR;

// Carries out one step; false when a file could not be written, which ends the pass
// (the entries after it counted as not written).
bool carry_out(pass_state& state, const pass_step& step);

// Says the run of entries not written that waits to be said; every other line on
// standard error comes after it.
void say_pending(pass_state& state);

// The summary of a pass that had a problem: "tivoka: 292 pictures written, 1259
// entries not written", with ", 312 frames written" when frames were asked for.
void say_summary(pass_state& state);

// index.html, published whole as the pictures are. False, with a line on standard
// error, when it cannot be.
bool write_gallery(pass_state& state);

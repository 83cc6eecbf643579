// Direct-colour expansion of big-endian colour words into 3-byte pixels (blue, green,
// red), with routines for the processor's vector instructions chosen once at start.
#pragma once

#include <cstdint>

#include "platform/vector_level.h"

// Expands `area` words at `words` into exactly 3 x area bytes at `out`; the bytes past
// them are not touched.
void expand_colour_words(const uint8_t* words, uint64_t area, uint8_t* out);

// The expansion at a given level (vector_level.h), for the tests: a level above what
// the processor supports must not be asked for. VECTOR_SCALAR is the reference routine.
void expand_colour_words_at(int level, const uint8_t* words, uint64_t area, uint8_t* out);

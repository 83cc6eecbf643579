// The edits of the pictures given, made against the original as the extraction walks it.
#pragma once

#include <cstdint>
#include <vector>

#include "byte_source.h"
#include "pack/edit.h"
#include "pack/inputs.h"

// Walks the original (`source`) as the extraction does,
// keeping what it shows of each entry a picture is given for, and makes each picture
// that entry's edit; a sheet's and a portrait's pictures and frames are taken apart into
// their records. False, with a line for each picture that cannot be taken, or with
// none when the source cannot be read (its failure() says why).
bool make_edits(byte_source& source, const std::vector<given_picture>& given,
                bool nearest, std::vector<entry_edit>& edits, refused_pictures& refused);

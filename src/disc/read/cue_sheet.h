// CUE sheets: the image a sheet names for its first data track, and where that track
// lies; and the sheet again for a new image.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "disc/read/descriptor_file.h"
#include "platform/input_file.h"

// The image a CUE sheet names for its first data track, and where that track's sectors lie
// in it. False when `file` holds no CUE sheet (`reason` empty) or when the sheet names no
// data track that can be read (`reason` says why). `sheet` is the sheet's path, whose
// directory (after any symbolic links) holds the image; every file the sheet names is
// one of the medium's files.
bool read_cue_sheet(const input_file& file, const std::string& sheet, disc_description& out, std::string& reason);

// The sheet `bytes` again, for a new image of the disc: the FILE line of its i-th file
// naming `names[i]`, every INDEX position of the tracks after `data_track` (its place in
// the sheet) in that track's file moved on by `frames` (as many as the data track grew
// by), every other line as it was (in UTF-8), each ending as the sheet's first line does.
std::string rewrite_cue_sheet(const std::vector<uint8_t>& bytes, const std::vector<std::string>& names, size_t data_track,
                              uint64_t frames);

// A position in a sheet: "03:12:45", minutes, seconds and frames (75 a second).
std::string position_text(uint64_t frames);

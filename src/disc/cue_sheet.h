// CUE sheets: the image a sheet names for its first track, and where that track lies.
#pragma once

#include <string>

#include "disc/descriptor_file.h"
#include "platform/input_file.h"

// The image a CUE sheet names for its first track, and where that track's sectors lie
// in it. False when `file` holds no CUE sheet (`reason` empty) or when the sheet names no
// data track that can be read (`reason` says why). `sheet` is the sheet's path, whose
// directory (after any symbolic links) holds the image; every file the sheet names is
// one of the medium's files.
bool read_cue_sheet(const input_file& file, const std::string& sheet, described_track& out, std::string& reason);

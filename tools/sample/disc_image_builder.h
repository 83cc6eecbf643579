// Disc images made from an ISO 9660 image of 2,048-byte sectors: the raw 2,352-byte
// sectors of a CD's data track (a .bin), an audio track to follow it, and the CUE sheet
// that describes them.
#pragma once

#include <string>

#include "archive_builder.h"

namespace sample {

// Each 2,048-byte sector as a raw MODE1 or MODE2 (form 1) sector: the sync pattern,
// the header (minute, second and frame in BCD, counted from 00:02:00, and the mode),
// for MODE2 the 8-byte subheader, the data, and error codes left at zero.
bytes raw_data_track(const bytes& iso, int mode);

// `sectors` raw audio sectors (a quiet sawtooth, 16-bit stereo).
bytes audio_track(size_t sectors);

// A CUE sheet for `bin`: its data track, and with `audio_sectors` an audio track after
// `data_sectors` sectors of data in the same file.
std::string cue_sheet(const std::string& bin, int mode, size_t data_sectors, size_t audio_sectors = 0);

}  // namespace sample

// Disc images made from an ISO 9660 image of 2,048-byte sectors: the raw 2,352-byte
// sectors of a CD's data track (a .bin), an audio track to follow it, and the CUE sheet
// that describes them.
#pragma once

#include <string>
#include <vector>

#include "archive_builder.h"

namespace sample {

// Each 2,048-byte sector as a raw MODE1 or MODE2 (form 1) sector: the sync pattern,
// the header (minute, second and frame in BCD, counted from 00:02:00, and the mode),
// for MODE2 the 8-byte subheader, the data, and its EDC and ECC.
bytes raw_data_track(const bytes& iso, int mode);

// `sectors` raw audio sectors (a quiet sawtooth, 16-bit stereo).
bytes audio_track(size_t sectors);

// A CUE sheet for `bin`: its data track, and with `audio_sectors` an audio track after
// `data_sectors` sectors of data in the same file.
std::string cue_sheet(const std::string& bin, int mode, size_t data_sectors, size_t audio_sectors = 0);

// Raw 2,352-byte sectors with 96 bytes of subchannel after each, as images that keep it
// hold them (2,448-byte frames).
bytes with_subchannel(const bytes& raw);

// An NRG image (version 1 with `version` 1, else 2) of one data track, `pregap` bytes of
// silence before it: the track's bytes, a CUEX or CUES chunk, the DAOI or DAOX track
// table (an audio track first with `audio_first`), END!, and the footer. `sector` is
// the track's sector size, `mode` its mode byte. With `audio_after`, an audio track of
// those bytes follows the data track, after two seconds of its own pregap.
bytes nrg_image(const bytes& track, uint32_t sector, uint8_t mode, int version, size_t pregap, bool audio_first = false,
                const bytes& audio_after = {});

// An MDS file for an MDF image `mdf_name` ("*.mdf" for the MDS file's own name) holding
// one data track of `sector`-byte sectors (2448: with the subchannel) at `start`, after
// an audio track with `audio_first`.
bytes mds_descriptor(uint32_t sector, uint64_t start, const std::string& mdf_name, bool audio_first = false);

// A CCD file for a raw IMG image: an audio track of `audio_sectors` sectors (none with
// 0), then a data track of `mode`.
std::string ccd_descriptor(int mode, size_t audio_sectors);

}  // namespace sample

namespace sample {

// A file of an ISO 9660 image: its name as the directory records it ("CG.KWZ;1"), and
// its content. With `split`, the file is recorded in extents of these sizes (the rest
// in a last one), laid out on the disc in the reverse order, as ISO 9660 allows.
// With `attribute_blocks`, each extent begins with an extended attribute record of that
// many sectors, which its directory record counts in its byte 1.
struct iso_file {
    std::string name;
    bytes content;
    std::vector<size_t> split = {};
    uint8_t attribute_blocks = 0;
};

// A small ISO 9660 image of 2,048-byte sectors, nothing but what the file system needs:
// sectors 0-15 empty, the primary volume descriptor at sector 16, the terminator at 17,
// the root directory at 18 (one sector: ".", "..", then the files), the files' extents
// from 19 on, each from the start of a sector.
// With `first_sector`, the image is a later session's, its sectors numbered from there
// as on the whole disc: every extent it records, and its volume's size, count from it.
constexpr size_t ISO_DESCRIPTOR = 16 * 2048, ISO_ROOT = 18 * 2048;
bytes iso_image(const std::vector<iso_file>& files, uint32_t first_sector = 0);

}  // namespace sample

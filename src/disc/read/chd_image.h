// A CD's CHD image (version 5, as chdman createcd writes it), read as the BIN file its
// tracks make: each track's sectors one after the other as a sheet of one file would
// have them (a track of 2,048-byte sectors as 2,048 bytes each, audio little-endian), the
// subchannel and the padding between tracks left out; so every reader of BIN files reads
// it, and it is what chdman extractcd writes. Only the hunks read are decompressed, the
// last two kept.
//
// The file:
//   header (124 bytes, big-endian): "MComprHD", its length, version 5, four codecs,
//     the logical bytes, the map's and the metadata's offsets, the hunk's and the
//     unit's bytes (a unit is a frame of 2,448 bytes), three SHA-1s (the last the
//     parent's, zero when there is none);
//   map at its offset: 16 bytes (its length, the first hunk's offset, a CRC-16 of the
//     map once decoded, the bits of a length, of a hunk number and of a parent unit),
//     then one bit stream: a Huffman table of 16 codes of at most 8 bits, the codes of
//     each hunk's kind (with runs), then each hunk's length and CRC-16, or the hunk it
//     copies;
//   metadata: a chain of entries (tag, flags, 24-bit length, next offset), the tracks
//     as text ("CHT2": TRACK:1 TYPE:MODE1_RAW SUBTYPE:NONE FRAMES:300 PREGAP:0 ...).
// Each track's frames lie in the CHD padded to a multiple of 4.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "disc/read/chd_codecs.h"
#include "disc/read/chd_map.h"
#include "platform/input_file.h"

struct chd_track {
    unsigned number = 0;
    bool audio = false;
    uint32_t sector_bytes = 0;   // in the BIN file: 2352, 2336, 2048 or 2324
    uint64_t frames = 0;         // in the CHD, its stored pregap among them
    uint64_t pregap_frames = 0;  // of those, the pregap before INDEX 01
    uint64_t chd_frame = 0;      // its first frame in the CHD
    uint64_t bin_offset = 0;     // its first byte in the BIN file
};

class chd_image {
public:
    // Reads the header, the map and the tracks of the CHD open in `file`, which stays
    // its opener's to close; false, with `why`, for a CHD it does not read.
    bool open(const input_file& file, std::string& why);
    ~chd_image();

    const std::vector<chd_track>& tracks() const { return tracks_; }
    uint64_t bin_length() const { return bin_length_; }
    // Up to `length` bytes of the BIN file from `offset`: fewer at its end, -1 when a hunk
    // cannot be read or is damaged (damage() then says which and why).
    int64_t read(uint64_t offset, uint8_t* out, uint64_t length, unsigned long* error);
    // Each hunk found damaged so far, once, in the order found (the first few of them).
    const std::vector<std::string>& damage() const { return damage_; }

private:
    bool read_header(std::string& why);
    bool read_map(std::string& why);
    bool read_tracks(std::string& why);
    const uint8_t* hunk(uint64_t n, unsigned long* error, int depth = 0);

    input_file file_;  // the file's handle, the raw file's length
    uint32_t codecs_[4] = {};
    uint64_t logical_bytes_ = 0, map_offset_ = 0, meta_offset_ = 0;
    uint32_t hunk_bytes_ = 0, unit_bytes_ = 0;
    std::vector<chd_map_entry> map_;
    std::vector<chd_track> tracks_;
    uint64_t bin_length_ = 0;
    // The last hunks read, the older first.
    struct cached {
        uint64_t n = UINT64_MAX;
        std::vector<uint8_t> bytes;
    } cache_[2];
    std::vector<uint8_t> compressed_;
    chd_decoders decoders_;
    std::vector<std::string> damage_;
    std::vector<uint64_t> damaged_hunks_;
};

// MDS file (Alcohol 120%), every number little-endian:
//   bytes 0-15   "MEDIA DESCRIPTOR"
//   bytes 20-21  number of sessions
//   bytes 80-83  offset of the first session's block
// Session block, 24 bytes:
//   bytes 10     number of its blocks: its tracks' and those of the lead-in (0xA0-0xA2)
//   bytes 20-23  offset of its first block
// Track block, 80 bytes:
//   byte  0      mode: low four bits 9 for audio, 10 to 13 for data
//   byte  1      subchannel: 8 when 96 bytes follow each sector's 2,352
//   byte  4      point: the track's number, 1 to 99 (0xA0 and on: lead-in entries)
//   bytes 16-17  sector size in the MDF: 2048, 2352, or 2448 with the subchannel
//   bytes 36-39  first sector
//   bytes 40-47  where the track's first sector lies in the MDF
//   bytes 48-51  number of file names (0 or 1)
//   bytes 52-55  offset of the file name block
// File name block, 16 bytes: bytes 0-3 offset of the name, byte 4 its form (0: 8-bit
// characters, 1: 16-bit). The name "*.mdf" means the MDS file's own name with ".mdf".
// The first session's first data track is read.
#include "disc/read/mds_image.h"

#include <cstring>
#include <vector>

#include "disc/read/descriptor_file.h"
#include "little_endian.h"

namespace {

constexpr uint32_t SESSION_BLOCK = 24, TRACK_BLOCK = 80, NAME_BLOCK = 16, LONGEST_NAME = 1024;

bool refuse(std::string& reason, const std::string& why) {
    reason = why;
    return false;
}

// The MDF's name from the track's file name block: "*.mdf" (or none) is the MDS file's
// own name.
bool mdf_name(const input_file& file, const uint8_t* track, const std::string& descriptor, std::string& image,
              std::string& reason) {
    if (u32le(track + 48) == 0) {
        image = sibling_with_extension(descriptor, ".mdf");
        return true;
    }
    uint8_t block[NAME_BLOCK];
    if (!read_whole(file, u32le(track + 52), block, sizeof block))
        return refuse(reason, "the MDS file's file name lies past its end");
    const bool wide = block[4] != 0;
    uint8_t raw[LONGEST_NAME];
    const int64_t got = read_at(file, u32le(block), raw, sizeof raw, nullptr);
    if (got <= 0) return refuse(reason, "the MDS file's file name lies past its end");
    std::string name;
    for (int64_t i = 0; i + (wide ? 1 : 0) < got; i += wide ? 2 : 1) {
        const uint32_t c = wide ? u16le(raw + i) : raw[i];
        if (c == 0) break;
        name.push_back(c < 0x80 ? char(c) : '?');  // MDF names are ASCII in practice
    }
    if (name.empty()) return refuse(reason, "the MDS file names no image");
    if (name[0] != '*') {
        image = file_beside(descriptor, name);
        return true;
    }
    const size_t dot = name.find('.');
    image = sibling_with_extension(descriptor, name.substr(dot == std::string::npos ? 1 : dot));
    return true;
}

}  // namespace

bool read_mds_descriptor(const input_file& file, const std::string& descriptor, disc_description& out,
                         std::string& reason) {
    reason.clear();
    uint8_t header[88];
    if (!read_whole(file, 0, header, sizeof header) || std::memcmp(header, "MEDIA DESCRIPTOR", 16) != 0) return false;
    if (file.length > LONGEST_DESCRIPTOR) {
        std::vector<uint8_t> unused;
        return read_descriptor(file, "MDS file", unused, reason);
    }
    if (u16le(header + 20) == 0) return refuse(reason, "the MDS file holds no session");
    uint8_t session[SESSION_BLOCK];
    if (!read_whole(file, u32le(header + 80), session, sizeof session))
        return refuse(reason, "the MDS file's session lies past its end");
    out.sessions = u16le(header + 20);
    const uint32_t blocks = session[10];
    const uint64_t first_block = u32le(session + 20);
    bool found = false;
    for (uint32_t b = 0; b < blocks; ++b) {
        uint8_t track[TRACK_BLOCK];
        if (!read_whole(file, first_block + uint64_t(b) * TRACK_BLOCK, track, sizeof track))
            return refuse(reason, "the MDS file's track table lies past its end");
        const uint8_t point = track[4], mode = track[0] & 0x0F;
        if (point < 1 || point > 99) continue;  // lead-in entries
        medium_track m;
        m.number = point;
        m.audio = mode == 9;
        m.frame = u16le(track + 16);
        m.start = u64le(track + 40);
        out.tracks.push_back(m);
        if (found || mode == 9) continue;
        if (mode < 10 || mode > 13) return refuse(reason, "the MDS file's first data track has an unknown mode");
        const uint32_t sector = u16le(track + 16);
        if (!frames_readable(sector, 0))
            return refuse(reason, "the MDS file's data track has sectors of " + std::to_string(sector) + " bytes");
        if (!mdf_name(file, track, descriptor, out.image, reason)) return false;
        out.files.push_back(out.image);
        out.track_files = {out.image};
        out.data_track = out.tracks.size() - 1;
        out.layout.start = u64le(track + 40);
        out.layout.frame = sector;
        out.layout.data_offset = 0;
        found = true;
    }
    return found || refuse(reason, "the MDS file's first session holds no data track");
}

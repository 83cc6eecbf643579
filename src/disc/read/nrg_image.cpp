// NRG image: the tracks' data from the start of the file, then a chain of chunks, then
// a footer. Every number is big-endian.
//
// Footer, the file's last bytes:
//   version 2: "NER5", 8-byte offset of the first chunk    (12 bytes)
//   version 1: "NERO", 4-byte offset of the first chunk    (8 bytes)
// Chunk: 4-byte id, 4-byte length of the data, the data. The chain ends with "END!".
// DAOI (version 1) and DAOX (version 2), the disc-at-once track table:
//   bytes 0-3    the chunk's length again (little-endian; not read)
//   bytes 4-17   catalogue number          byte 18  -     byte 19  TOC type
//   byte  20     first track               byte 21  last track
//   then a track after another, 30 bytes (DAOI) or 42 (DAOX):
//     bytes 0-11   ISRC
//     bytes 12-13  sector size: 2048, 2336, 2352, or 2448 (2352 and 96 of subchannel)
//     byte  14     mode: 0x07 and 0x10 audio, anything else data
//     bytes 15-17  -
//     then         pregap start, track start, track end: file offsets of 4 bytes
//                  (DAOI) or 8 (DAOX)
// The other chunks (CUEX and CUES, the cue points; SINF, MTYP, ...) are passed over.
#include "disc/read/nrg_image.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "big_endian.h"

namespace {

constexpr int MOST_CHUNKS = 256;
constexpr uint32_t DAO_HEAD = 22;
constexpr uint32_t MOST_DAO_BYTES = DAO_HEAD + 99 * 42;  // 99 tracks at the most

bool audio_mode(uint8_t mode) { return mode == 0x07 || mode == 0x10; }

nrg_reading refuse(std::string& reason, const std::string& why) {
    reason = why;
    return nrg_reading::refused;
}

// The tracks of the table in `data`, and its first data track: false, with `reason`,
// when there is none.
nrg_reading first_data_track(const uint8_t* data, uint32_t length, bool wide, uint64_t footer, disc_description& out,
                             std::string& reason) {
    const uint32_t track_bytes = wide ? 42 : 30;
    if (length < DAO_HEAD) return refuse(reason, "the NRG image's track table is cut short");
    bool found = false;
    for (uint32_t at = DAO_HEAD; at + track_bytes <= length; at += track_bytes) {
        const uint8_t* track = data + at;
        const uint32_t sector = read_u16be(track + 12);
        const uint64_t pregap = wide ? read_u64be(track + 18) : read_u32be(track + 18);
        const uint64_t start = wide ? read_u64be(track + 26) : read_u32be(track + 22);
        medium_track m;
        m.number = unsigned(data[20] + out.tracks.size());
        m.audio = audio_mode(track[14]);
        m.frame = sector;
        m.start = start;
        m.pregap = pregap < start ? start - pregap : 0;
        m.end = wide ? read_u64be(track + 34) : read_u32be(track + 26);
        out.tracks.push_back(m);
        if (found || m.audio) continue;
        if (sector != SECTOR && sector != MODE2_FRAME && sector != RAW_FRAME && sector != SUBCHANNEL_FRAME)
            return refuse(reason, "the NRG image's data track has sectors of " + std::to_string(sector) + " bytes");
        if (start >= footer) return refuse(reason, "the NRG image's data track starts past its data");
        out.layout.start = start;
        out.layout.frame = sector;
        out.layout.data_offset = sector == MODE2_FRAME ? MODE2_FRAME_DATA_AT : 0;
        out.data_track = out.tracks.size() - 1;
        found = true;
    }
    return found ? nrg_reading::found : refuse(reason, "the NRG image holds no data track");
}

}  // namespace

nrg_reading read_nrg_layout(const input_file& file, disc_description& out, std::string& reason) {
    const uint64_t length = file.length;
    uint8_t tail[12];
    uint64_t first = 0, footer = 0;
    if (length >= 12 && read_whole(file, length - 12, tail, 12) && std::memcmp(tail, "NER5", 4) == 0) {
        first = read_u64be(tail + 4);
        footer = length - 12;
    } else if (length >= 8 && read_whole(file, length - 8, tail, 8) && std::memcmp(tail, "NERO", 4) == 0) {
        first = read_u32be(tail + 4);
        footer = length - 8;
    } else {
        return nrg_reading::not_nrg;
    }
    uint64_t at = first;
    nrg_reading result = nrg_reading::refused;
    bool table_read = false;
    unsigned session_chunks = 0;
    for (int chunks = 0; chunks < MOST_CHUNKS; ++chunks) {
        uint8_t head[8];
        if (at > footer || footer - at < 8 || !read_whole(file, at, head, 8))
            return refuse(reason, "the NRG image's chunk list runs past its end");
        const uint32_t size = read_u32be(head + 4);
        if (std::memcmp(head, "END!", 4) == 0) break;
        if (footer - at - 8 < size) return refuse(reason, "the NRG image's chunk list runs past its end");
        // Each session has its SINF chunk, which counts its tracks.
        if (std::memcmp(head, "SINF", 4) == 0) ++session_chunks;
        const bool wide = std::memcmp(head, "DAOX", 4) == 0;
        if (!table_read && (wide || std::memcmp(head, "DAOI", 4) == 0)) {
            if (size > MOST_DAO_BYTES) return refuse(reason, "the NRG image's track table is too long");
            std::vector<uint8_t> table(size);
            if (!read_whole(file, at + 8, table.data(), size)) return refuse(reason, "the NRG image cannot be read");
            result = first_data_track(table.data(), size, wide, footer, out, reason);
            if (result != nrg_reading::found) return result;
            table_read = true;
        }
        at += 8 + uint64_t(size);
    }
    if (!table_read) return refuse(reason, "the NRG image holds no track table the tool reads (DAOI or DAOX)");
    out.sessions = std::max(1u, session_chunks);
    return result;
}

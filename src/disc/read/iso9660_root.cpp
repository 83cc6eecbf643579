// The archive's place on an ISO 9660 file system: the primary volume descriptor gives
// the root directory, whose records are read here, so the match sees the ISO 9660 names
// themselves, never Joliet or Rock Ridge names.
//
// Volume descriptor (ECMA-119 8), from sector 16 on until the set terminator:
//   byte  0        type: 1 primary, 255 terminator
//   bytes 1-5      "CD001"
//   bytes 128-129  logical block size, little-endian (2,048 is the only one read)
//   bytes 156-189  the root directory's record
// Directory record (ECMA-119 9.1), the fields read:
//   byte  0      record length (0: the rest of the sector is padding)
//   byte  1      length of the extended attribute record, in blocks: the extent begins
//                with it, and the file's data follows it
//   bytes 2-5    first sector of the extent, little-endian
//   bytes 10-13  size in bytes, little-endian
//   byte  25     flags: bit 1 directory, bit 2 associated file, bit 7 the file goes on in
//                the next record (a file of several extents)
//   bytes 26-27  file unit size and gap: not 0 for an interleaved file
//   byte  32     length of the name
//   bytes 33 ..  name, "CG.KWZ;1"; the version suffix plays no part
// The root directory's first record is its own ("."), pointing back at it.
#include "disc/read/iso9660_root.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "little_endian.h"
#include "disc/read/name_match.h"

namespace {

constexpr uint64_t FIRST_DESCRIPTOR = 16;
constexpr uint64_t LAST_DESCRIPTOR = FIRST_DESCRIPTOR + 64;

std::string sector_text(const char* what, uint64_t sector) {
    char text[96];
    std::snprintf(text, sizeof text, "sector %llu of %s cannot be read", static_cast<unsigned long long>(sector), what);
    return text;
}

// A file's records as they are met: its extents, in order.
struct recorded_file {
    std::string name;
    disc_extent extents[MAX_EXTENTS];
    int count = 0;
    bool goes_on = false;  // the last record read said another extent follows
};

// The primary volume descriptor's root directory record, copied to `root`.
bool find_root_record(disc_track& track, uint8_t* root, std::string& reason) {
    uint8_t sector[SECTOR];
    const uint64_t session = track.layout.first_sector;
    for (uint64_t s = session + FIRST_DESCRIPTOR; s < session + LAST_DESCRIPTOR; ++s) {
        uint64_t bad = 0;
        if (!read_disc_sectors(track, s, 1, sector, &bad)) {
            reason = sector_text("the volume descriptors", bad);
            return false;
        }
        if (std::memcmp(sector + 1, "CD001", 5) != 0) break;
        if (sector[0] == 255) break;
        if (sector[0] != 1) continue;
        const uint32_t block_size = u16le(sector + 128);
        if (block_size != SECTOR) {
            reason = "the volume's logical block size is " + std::to_string(block_size) + ", not 2048";
            return false;
        }
        std::memcpy(root, sector + 156, 34);
        return true;
    }
    reason = "no ISO 9660 file system";
    return false;
}

}  // namespace

bool find_in_root(disc_file_source& disc, const std::string& name, const std::string& where, std::string& reason) {
    uint8_t root[34];
    if (!find_root_record(disc.track, root, reason)) return false;
    const uint32_t root_first = u32le(root + 2);
    const uint64_t root_sectors = (uint64_t(u32le(root + 10)) + SECTOR - 1) / SECTOR;

    name_match other_case(name);
    recorded_file current, other;  // the file being read, and the best match ignoring case
    auto refuse = [&reason](const std::string& text) {
        reason = text;
        return false;
    };
    auto take = [&disc, &name, &where](const recorded_file& file) {
        disc.take(file.extents, file.count, name + " on " + where);
        return true;
    };
    if (root_sectors == 0) return refuse("the root directory does not begin with its own record");
    uint8_t sector[SECTOR];
    for (uint64_t s = 0; s < root_sectors; ++s) {
        uint64_t bad = 0;
        if (!read_disc_sectors(disc.track, uint64_t(root_first) + s, 1, sector, &bad))
            return refuse(sector_text("the root directory", bad));
        if (s == 0 && sector[0] < 34) return refuse("the root directory does not begin with its own record");
        for (uint32_t at = 0; at + 34 <= SECTOR && sector[at] != 0;) {
            const uint8_t* record = sector + at;
            const uint32_t record_length = record[0], name_length = record[32];
            if (record_length < 34 || at + record_length > SECTOR || 33 + name_length > record_length) break;
            if (s == 0 && at == 0 && (name_length != 1 || record[33] != 0 || u32le(record + 2) != root_first))
                return refuse("the root directory does not begin with its own record");
            at += record_length;
            const uint8_t flags = record[25];
            std::string candidate(reinterpret_cast<const char*>(record + 33), name_length);
            candidate = candidate.substr(0, candidate.find(';'));
            if (current.goes_on) {
                if (candidate != current.name || (flags & 0x06))
                    return refuse("the extents of " + current.name + " are not recorded together");
            } else {
                if (flags & 0x06) continue;  // directories and associated files
                if (candidate != name && !other_case.matches(candidate)) continue;
                current = recorded_file();
                current.name = candidate;
            }
            if (record[26] != 0 || record[27] != 0)
                return refuse(candidate + " is recorded interleaved, which the tool does not read");
            if (current.count == MAX_EXTENTS)
                return refuse(candidate + " is recorded in more than " + std::to_string(MAX_EXTENTS) + " extents");
            const uint64_t data_sector = uint64_t(u32le(record + 2)) + record[1];
            if (data_sector > UINT32_MAX) return refuse("the extent of " + candidate + " lies past the end of any disc");
            current.extents[current.count++] = {uint32_t(data_sector), u32le(record + 10)};
            current.goes_on = (flags & 0x80) != 0;
            if (current.goes_on) continue;
            if (current.name == name) return take(current);
            other_case.take(current.name);
            if (other_case.found() == current.name) other = current;
        }
    }
    if (current.goes_on) return refuse("the last extent of " + current.name + " is missing");
    if (other_case.found().empty()) return refuse("no " + name + " in the root directory");
    other_case.report(where);
    return take(other);
}

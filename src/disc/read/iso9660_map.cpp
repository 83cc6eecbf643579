// The whole file system is read for its map: from sector 16 the volume descriptors up
// to the set terminator (ECMA-119 8), each primary (type 1) and supplementary (type 2)
// volume's path tables (bytes 132-155) and directory tree from its root record (bytes
// 156-189), every directory record (ECMA-119 9.1, the fields iso9660_root.cpp reads),
// and in each record's system use area the SUSP continuation entries ("CE": the area's
// sector at byte 4, its offset at 12, its length at 20, both-endian). A boot record
// (type 0) whose boot system identifier (byte 7) is that of a bootable CD gives the
// boot catalog's sector at byte 71; the catalog's 32-byte entries give each boot image's 512-byte sector count at byte 6 and
// its first sector at byte 8.
#include "disc/read/iso9660_map.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <set>

#include "big_endian.h"
#include "little_endian.h"

namespace {

constexpr uint64_t FIRST_DESCRIPTOR = 16, MOST_DESCRIPTORS = 64;
// No disc's directories come near this; a hostile one stops here.
constexpr uint64_t MOST_DIRECTORY_SECTORS = 4096;
constexpr int MOST_CONTINUATIONS = 4096;
// The boot system identifier of a bootable CD's boot record, without its zero padding.
constexpr char BOOTABLE_CD[] = {'E', 'L', ' ', 'T', 'O', 'R', 'I', 'T', 'O', ' ', 'S', 'P',
                                'E', 'C', 'I', 'F', 'I', 'C', 'A', 'T', 'I', 'O', 'N'};

uint64_t sectors_for(uint64_t bytes) { return (bytes + SECTOR - 1) / SECTOR; }

struct mapping {
    mapping(disc_file_source& a, volume_map& m, std::string& r)
        : archive(a), map(m), reason(r), held(sectors_held(a.track)) {}
    disc_file_source& archive;
    volume_map& map;
    std::string& reason;
    uint64_t held;  // the sectors the image holds
    std::set<uint64_t> directories_seen, files_seen;
    std::deque<disc_extent> directories;
    uint64_t directory_sectors = 0;
    int continuations = 0;
    uint32_t susp_skip = 0;

    bool refuse(const std::string& why) {
        reason = why;
        return false;
    }
    bool read(uint64_t sector, uint8_t* out) {
        uint64_t bad = 0;
        if (read_disc_sectors(archive.track, sector, 1, out, &bad)) return true;
        return refuse("sector " + std::to_string(bad) + " of the file system cannot be read");
    }
    // Sectors [first, first + count) are the file system's.
    bool use(uint64_t first, uint64_t count) {
        if (count == 0) return true;
        if (first + count > held)
            return refuse("the file system names sector " + std::to_string(first + count - 1) +
                          ", past the end of the image (sector " + std::to_string(held - 1) + ")");
        map.last_used = std::max(map.last_used, first + count - 1);
        return true;
    }

    bool continuation(const uint8_t* entry) {
        const uint64_t sector = u32le(entry + 4), offset = u32le(entry + 12), length = u32le(entry + 20);
        if (++continuations > MOST_CONTINUATIONS) return refuse("the file system has more continuation areas than any disc");
        if (!use(sector, sectors_for(offset + length))) return false;
        if (offset >= SECTOR || length > SECTOR - offset) return true;  // an area of several sectors: no entries read
        uint8_t area[SECTOR];
        if (!read(sector, area)) return false;
        return system_use(area + offset, uint32_t(length));
    }
    // The SUSP entries of a system use area: continuation areas are the file system's.
    bool system_use(const uint8_t* area, uint32_t length) {
        for (uint32_t at = 0; at + 4 <= length;) {
            const uint32_t entry_length = area[at + 2];
            if (entry_length < 4 || at + entry_length > length) break;
            if (area[at] == 'C' && area[at + 1] == 'E' && entry_length >= 28 && !continuation(area + at)) return false;
            if (area[at] == 'S' && area[at + 1] == 'T') break;
            at += entry_length;
        }
        return true;
    }

    bool record(const uint8_t* r, uint64_t sector, uint32_t offset, bool first_of_root) {
        const uint32_t length = r[0], name_length = r[32];
        const uint64_t extent = u32le(r + 2), size = u32le(r + 10);
        const uint8_t attribute_blocks = r[1], flags = r[25];
        const bool self_or_parent = name_length == 1 && (r[33] == 0 || r[33] == 1);
        uint32_t system_use_at = 33 + name_length + (name_length % 2 == 0 ? 1 : 0);
        if (first_of_root && length >= system_use_at + 7 && r[system_use_at] == 'S' && r[system_use_at + 1] == 'P' &&
            r[system_use_at + 4] == 0xBE && r[system_use_at + 5] == 0xEF)
            susp_skip = r[system_use_at + 6];
        if (!first_of_root) system_use_at += susp_skip;
        if (system_use_at < length && !system_use(r + system_use_at, length - system_use_at)) return false;
        if (self_or_parent) return true;
        if (!use(extent, attribute_blocks + sectors_for(size))) return false;
        if (flags & 0x02) {
            if (directories_seen.insert(extent).second) directories.push_back({uint32_t(extent), uint32_t(size)});
            return true;
        }
        const disc_extent& own = archive.extents[0];
        if (extent + attribute_blocks == own.first_sector) {
            if (attribute_blocks != 0) return refuse("CG.KWZ is recorded after an extended attribute record");
            if (size != own.size) return refuse("two directory records give CG.KWZ different sizes");
            map.archive_records.push_back({sector, offset});
            return true;
        }
        if (files_seen.insert(extent + attribute_blocks).second)
            map.files.push_back({uint32_t(extent + attribute_blocks), uint32_t(size)});
        return true;
    }

    bool directory(const disc_extent& d, bool root) {
        const uint64_t count = sectors_for(d.size);
        directory_sectors += count;
        if (directory_sectors > MOST_DIRECTORY_SECTORS)
            return refuse("the file system's directories are larger than any disc's (" +
                          std::to_string(MOST_DIRECTORY_SECTORS) + " sectors)");
        uint8_t sector[SECTOR];
        for (uint64_t s = 0; s < count; ++s) {
            if (!read(d.first_sector + s, sector)) return false;
            for (uint32_t at = 0; at + 34 <= SECTOR && sector[at] != 0;) {
                const uint32_t length = sector[at];
                if (length < 34 || at + length > SECTOR || 33u + sector[at + 32] > length) break;
                if (!record(sector + at, d.first_sector + s, at, root && s == 0 && at == 0)) return false;
                at += length;
            }
        }
        return true;
    }

    bool path_tables(const uint8_t* descriptor) {
        const uint64_t sectors = sectors_for(u32le(descriptor + 132));
        for (const uint64_t table : {uint64_t(u32le(descriptor + 140)), uint64_t(u32le(descriptor + 144)),
                                     uint64_t(read_u32be(descriptor + 148)), uint64_t(read_u32be(descriptor + 152))})
            if (table != 0 && !use(table, sectors)) return false;
        return true;
    }

    bool boot_catalog(uint64_t catalog) {
        if (!use(catalog, 1)) return false;
        uint8_t sector[SECTOR];
        if (!read(catalog, sector)) return false;
        for (uint32_t at = 32; at + 32 <= SECTOR; at += 32) {
            const uint8_t* entry = sector + at;
            if (entry[0] != 0x88 && entry[0] != 0x00) continue;  // section headers and extensions
            const uint64_t first = u32le(entry + 8), count = u16le(entry + 6);
            if (first == 0) continue;
            if (!use(first, std::max<uint64_t>(1, sectors_for(count * 512)))) return false;
        }
        return true;
    }
};

}  // namespace

bool map_volume(disc_file_source& archive, volume_map& map, std::string& reason) {
    map = volume_map();
    if (archive.extent_count != 1) {
        reason = "CG.KWZ is recorded in several extents";
        return false;
    }
    mapping m(archive, map, reason);
    uint8_t sector[SECTOR];
    std::vector<disc_extent> roots;
    bool terminated = false;
    for (uint64_t s = FIRST_DESCRIPTOR; s < FIRST_DESCRIPTOR + MOST_DESCRIPTORS && !terminated; ++s) {
        if (!m.read(s, sector)) return false;
        if (std::memcmp(sector + 1, "CD001", 5) != 0) return m.refuse("the volume descriptors end without a terminator");
        if (!m.use(s, 1)) return false;
        switch (sector[0]) {
        case 0:
            if (std::memcmp(sector + 7, BOOTABLE_CD, sizeof BOOTABLE_CD) == 0 && !m.boot_catalog(u32le(sector + 71)))
                return false;
            break;
        case 1:
        case 2:
            if (u16le(sector + 128) != SECTOR) return m.refuse("a volume's logical block size is not 2048");
            if (sector[0] == 1 && map.descriptors.empty()) map.volume_sectors = u32le(sector + 80);
            map.descriptors.push_back(s);
            if (!m.path_tables(sector)) return false;
            roots.push_back({u32le(sector + 156 + 2), u32le(sector + 156 + 10)});
            break;
        case 255: terminated = true; break;
        default: break;
        }
    }
    if (!terminated) return m.refuse("the volume descriptors end without a terminator");
    if (map.descriptors.empty()) return m.refuse("no primary volume descriptor");
    for (const disc_extent& root : roots) {
        if (!m.directories_seen.insert(root.first_sector).second) continue;
        if (!m.use(root.first_sector, sectors_for(root.size)) || !m.directory(root, true)) return false;
        while (!m.directories.empty()) {
            const disc_extent next = m.directories.front();
            m.directories.pop_front();
            if (!m.directory(next, false)) return false;
        }
    }
    if (map.archive_records.empty()) return m.refuse("no directory record names CG.KWZ's extent");
    return true;
}

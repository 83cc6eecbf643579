// The whole file system is read for its map (iso9660.h): the volume descriptors up to
// the set terminator, each primary and supplementary volume's path tables and directory
// tree from its root record, every directory record, and in each record's system use
// area the SUSP continuation entries ("CE": the area's sector at byte 4, its offset at
// 12, its length at 20, both byte orders), followed one after another from a queue,
// never by recursion, so that no chain of them reaches the stack's end. A boot record
// whose boot system identifier is that of a bootable CD gives the boot catalog's
// sector; the catalog's 32-byte entries give each boot image's 512-byte sector count at
// byte 6 and its first sector at byte 8.
#include "disc/read/iso9660_map.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <set>

#include "big_endian.h"
#include "disc/read/iso9660.h"
#include "disc/read/name_match.h"
#include "little_endian.h"

namespace {

// No disc's directories come near this; a hostile one stops here.
constexpr uint64_t MOST_DIRECTORY_SECTORS = 4096;
constexpr int MOST_CONTINUATIONS = 4096;
// The boot system identifier of a bootable CD's boot record, without its zero padding.
constexpr char BOOTABLE_CD[] = {'E', 'L', ' ', 'T', 'O', 'R', 'I', 'T', 'O', ' ', 'S', 'P',
                                'E', 'C', 'I', 'F', 'I', 'C', 'A', 'T', 'I', 'O', 'N'};
// SUSP entries: a signature of two letters, the entry's length, its version.
constexpr uint32_t SUSP_ENTRY_HEAD = 4, CONTINUATION_LENGTH = 28;

uint64_t sectors_for(uint64_t bytes) { return (bytes + SECTOR - 1) / SECTOR; }

// A directory to read: its extent, and whether it is a volume's root and its names
// Joliet's.
struct directory_job {
    disc_extent extent;
    bool root = false, joliet = false, supplementary = false;
};
// A continuation area to read: sector, offset, length.
struct continuation_area {
    uint64_t sector, offset, length;
};

struct mapping {
    mapping(disc_file_source& a, volume_map& m, std::string& r)
        : archive(a), map(m), reason(r), held(sectors_held(a.track)) {}
    disc_file_source& archive;
    volume_map& map;
    std::string& reason;
    uint64_t held;  // the sectors the image holds
    std::set<uint64_t> directories_seen;
    std::deque<directory_job> directories;
    std::deque<continuation_area> continuations;
    uint64_t directory_sectors = 0;
    int continuations_read = 0;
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
    // Sectors [first, first + count) are the file system's: a file's, or its own.
    bool use(uint64_t first, uint64_t count, bool file = false) {
        if (count == 0) return true;
        if (first + count > held)
            return refuse("the file system names sector " + std::to_string(first + count - 1) +
                          ", past the end of the image (sector " + std::to_string(held - 1) + ")");
        map.used.push_back({first, count});
        if (!file) map.structures.push_back({first, count});
        return true;
    }

    // The SUSP entries of a system use area: its continuation areas are queued.
    bool system_use(const uint8_t* area, uint32_t length) {
        for (uint32_t at = 0; at + SUSP_ENTRY_HEAD <= length;) {
            const uint32_t entry_length = area[at + 2];
            if (entry_length < SUSP_ENTRY_HEAD || at + entry_length > length) break;
            if (area[at] == 'C' && area[at + 1] == 'E' && entry_length >= CONTINUATION_LENGTH) {
                const uint8_t* entry = area + at;
                if (++continuations_read > MOST_CONTINUATIONS)
                    return refuse("the file system has more continuation areas than any disc");
                continuations.push_back({u32le(entry + 4), u32le(entry + 12), u32le(entry + 20)});
            }
            if (area[at] == 'S' && area[at + 1] == 'T') break;
            at += entry_length;
        }
        return true;
    }
    bool follow_continuations() {
        uint8_t area[SECTOR];
        while (!continuations.empty()) {
            const continuation_area next = continuations.front();
            continuations.pop_front();
            if (!use(next.sector, sectors_for(next.offset + next.length))) return false;
            if (next.offset >= SECTOR || next.length > SECTOR - next.offset) continue;  // several sectors: no entries read
            if (!read(next.sector, area) || !system_use(area + next.offset, uint32_t(next.length))) return false;
        }
        return true;
    }

    bool record(const directory_record& r, uint64_t sector, const directory_job& job, bool first_of_root) {
        uint32_t system_use_at = r.system_use_at();
        if (first_of_root && r.length >= system_use_at + 7 && r.bytes[system_use_at] == 'S' &&
            r.bytes[system_use_at + 1] == 'P' && r.bytes[system_use_at + 4] == 0xBE && r.bytes[system_use_at + 5] == 0xEF)
            susp_skip = r.bytes[system_use_at + 6];
        if (!first_of_root) system_use_at += susp_skip;
        if (system_use_at < r.length && !system_use(r.bytes + system_use_at, r.length - system_use_at)) return false;
        if (r.is_self_or_parent()) return true;
        const disc_extent& own = archive.extents[0];
        const bool is_archive = !r.is_directory() && r.data_sector() == own.first_sector;
        if (!is_archive && !use(r.extent, r.attribute_blocks + sectors_for(r.size), !r.is_directory())) return false;
        if (r.is_directory()) {
            if (directories_seen.insert(r.extent).second)
                directories.push_back({{uint32_t(r.extent), uint32_t(r.size)}, false, job.joliet, job.supplementary});
            return true;
        }
        if (job.supplementary && job.root && equal_ignoring_case(record_name(r, job.joliet), "CG.KWZ") && r.data_sector() != own.first_sector)
            return refuse(std::string(job.joliet ? "Joliet's" : "a volume's") + " root directory names another CG.KWZ (at sector " +
                          std::to_string(r.data_sector()) + ") than the primary volume's (at sector " +
                          std::to_string(own.first_sector) + ")");
        if (is_archive) {
            if (r.attribute_blocks != 0) return refuse("CG.KWZ is recorded after an extended attribute record");
            if (r.size != own.size) return refuse("two directory records give CG.KWZ different sizes");
            map.archive_records.push_back({sector, r.at});
            return true;
        }
        if (r.size > 0) map.files.push_back({r.data_sector(), sectors_for(r.size)});
        return true;
    }

    bool directory(const directory_job& job) {
        const uint64_t count = sectors_for(job.extent.size);
        directory_sectors += count;
        if (directory_sectors > MOST_DIRECTORY_SECTORS)
            return refuse("the file system's directories are larger than any disc's (" +
                          std::to_string(MOST_DIRECTORY_SECTORS) + " sectors)");
        if (!use(job.extent.first_sector, count)) return false;
        uint8_t sector[SECTOR];
        for (uint64_t s = 0; s < count; ++s) {
            if (!read(job.extent.first_sector + s, sector)) return false;
            directory_record r;
            for (uint32_t at = 0; record_at(sector, SECTOR, at, r); at += r.length)
                if (!record(r, job.extent.first_sector + s, job, job.root && s == 0 && at == 0)) return false;
        }
        return follow_continuations();
    }

    bool path_tables(const uint8_t* descriptor) {
        const uint64_t sectors = sectors_for(u32le(descriptor + iso9660::PATH_TABLE_SIZE_AT));
        for (int i = 0; i < 2; ++i) {
            const uint64_t little = u32le(descriptor + iso9660::LITTLE_ENDIAN_TABLES_AT[i]);
            const uint64_t big = read_u32be(descriptor + iso9660::BIG_ENDIAN_TABLES_AT[i]);
            if ((little && !use(little, sectors)) || (big && !use(big, sectors))) return false;
        }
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
            if (!use(first, std::max<uint64_t>(1, sectors_for(count * 512)), true)) return false;
        }
        return true;
    }
};

}  // namespace

void merge_ranges(std::vector<sector_range>& ranges) {
    std::sort(ranges.begin(), ranges.end(),
              [](const sector_range& a, const sector_range& b) { return a.first < b.first; });
    std::vector<sector_range> merged;
    for (const sector_range& r : ranges) {
        if (r.count == 0) continue;
        if (!merged.empty() && r.first <= merged.back().end())
            merged.back().count = std::max(merged.back().end(), r.end()) - merged.back().first;
        else
            merged.push_back(r);
    }
    ranges = std::move(merged);
}

bool overlaps(const std::vector<sector_range>& merged, const sector_range& range) {
    const auto after = std::upper_bound(merged.begin(), merged.end(), range.first,
                                        [](uint64_t s, const sector_range& r) { return s < r.first; });
    if (after != merged.begin() && std::prev(after)->end() > range.first) return true;
    return after != merged.end() && after->first < range.end();
}

bool map_volume(disc_file_source& archive, volume_map& map, std::string& reason) {
    map = volume_map();
    if (archive.extent_count != 1) {
        reason = "CG.KWZ is recorded in several extents";
        return false;
    }
    mapping m(archive, map, reason);
    std::vector<volume_descriptor> set;
    uint64_t bad = 0;
    switch (read_descriptor_set(archive.track, 0, set, bad)) {
    case descriptor_set::terminated: break;
    case descriptor_set::unreadable: return m.refuse("sector " + std::to_string(bad) + " of the file system cannot be read");
    default: return m.refuse("the volume descriptors end without a terminator");
    }
    // The descriptors and their terminator.
    if (!m.use(iso9660::FIRST_DESCRIPTOR, set.size() + 1)) return false;
    std::vector<directory_job> roots;
    for (const volume_descriptor& d : set) {
        const uint8_t* bytes = d.bytes.data();
        switch (d.type()) {
        case iso9660::BOOT_RECORD:
            if (std::memcmp(bytes + iso9660::BOOT_SYSTEM_AT, BOOTABLE_CD, sizeof BOOTABLE_CD) == 0 &&
                !m.boot_catalog(u32le(bytes + iso9660::BOOT_CATALOG_AT)))
                return false;
            break;
        case iso9660::PRIMARY:
        case iso9660::SUPPLEMENTARY:
            if (u16le(bytes + iso9660::BLOCK_SIZE_AT) != SECTOR) return m.refuse("a volume's logical block size is not 2048");
            if (d.type() == iso9660::PRIMARY && map.descriptors.empty()) map.volume_sectors = u32le(bytes + iso9660::SPACE_SIZE_AT);
            map.descriptors.push_back(d.sector);
            if (!m.path_tables(bytes)) return false;
            roots.push_back({root_extent(d), true, is_joliet(d), d.type() == iso9660::SUPPLEMENTARY});
            break;
        default: break;
        }
    }
    if (map.descriptors.empty()) return m.refuse("no primary volume descriptor");
    for (const directory_job& root : roots) {
        if (!m.directories_seen.insert(root.extent.first_sector).second) continue;
        if (!m.directory(root)) return false;
        while (!m.directories.empty()) {
            const directory_job next = m.directories.front();
            m.directories.pop_front();
            if (!m.directory(next)) return false;
        }
    }
    if (map.archive_records.empty()) return m.refuse("no directory record names CG.KWZ's extent");
    merge_ranges(map.files);
    merge_ranges(map.used);
    merge_ranges(map.structures);
    return true;
}

// The archive's place on an ISO 9660 file system (iso9660.h): the primary volume
// descriptor gives the root directory, whose records are read here, so the match sees
// the ISO 9660 names themselves, never Joliet or Rock Ridge names. The root directory's
// first record is its own ("."), pointing back at it.
#include "disc/read/iso9660_root.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "disc/read/iso9660.h"
#include "disc/read/name_match.h"
#include "little_endian.h"

namespace {

// The buffer holds the longest text built here: about 48 characters of words with "the volume
// descriptors" and up to 20 digits come to under 70. A much longer `what` would be cut short by
// snprintf, not overrun the buffer.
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
    // While this is set the file is incomplete, and the next record read must continue it.
    bool goes_on = false;  // the last record read said another extent follows
};

// The primary volume descriptor's root directory.
bool find_root(disc_track& track, disc_extent& root, std::vector<volume_descriptor>& set, std::string& reason) {
    uint64_t bad = 0;
    // Only an unreadable sector ends the search here. A set that stops without its terminator is
    // still looked through for a primary descriptor, unlike in map_volume, which refuses it.
    const descriptor_set read = read_descriptor_set(track, track.layout.first_sector, set, bad);
    if (read == descriptor_set::unreadable) {
        reason = sector_text("the volume descriptors", bad);
        return false;
    }
    // The first primary descriptor decides: a wrong block size in it fails at once, and later
    // descriptors are not tried.
    for (const volume_descriptor& d : set) {
        if (d.type() != iso9660::PRIMARY) continue;
        const uint32_t block_size = u16le(d.bytes.data() + iso9660::BLOCK_SIZE_AT);
        if (block_size != SECTOR) {
            reason = "the volume's logical block size is " + std::to_string(block_size) + ", not 2048";
            return false;
        }
        root = root_extent(d);
        return true;
    }
    reason = "no ISO 9660 file system";
    return false;
}

}  // namespace

bool find_in_root(disc_file_source& disc, const std::string& name, const std::string& where, std::string& reason) {
    std::vector<volume_descriptor> set;
    disc_extent root;
    if (!find_root(disc.track, root, set, reason)) return false;
    const uint64_t root_first = root.first_sector;
    // Rounded up, so a directory of 2,049 bytes is read as two sectors. The size is widened before
    // the addition, since a size close to 2^32 would wrap in 32 bits.
    const uint64_t root_sectors = (uint64_t(root.size) + SECTOR - 1) / SECTOR;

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
    const char* const NOT_ITS_OWN = "the root directory does not begin with its own record";
    // With no sectors the loop below would not run, and the failure would be reported as a missing
    // name instead of a damaged directory.
    if (root_sectors == 0) return refuse(NOT_ITS_OWN);
    uint8_t sector[SECTOR];
    for (uint64_t s = 0; s < root_sectors; ++s) {
        uint64_t bad = 0;
        if (!read_disc_sectors(disc.track, root_first + s, 1, sector, &bad))
            return refuse(sector_text("the root directory", bad));
        // The first byte is the first record's length. The check on the root's own record sits
        // inside the record loop, which is not entered when no record is found, so a blank first
        // sector has to be refused before it.
        if (s == 0 && sector[0] < iso9660::SHORTEST_RECORD) return refuse(NOT_ITS_OWN);
        directory_record record;
        for (uint32_t at = 0; record_at(sector, SECTOR, at, record); at += record.length) {
            // The root's own record has a name of one zero byte and must give the same extent as
            // the volume descriptor.
            if (s == 0 && at == 0 && (record.name_length != 1 || record.name[0] != 0 || record.extent != root_first))
                return refuse(NOT_ITS_OWN);
            std::string candidate = record_name(record, false);
            // A file in several extents has one record for each, one directly after the other.
            // `current` lives outside both loops, so a file may continue from the last record of
            // one sector to the first of the next.
            if (current.goes_on) {
                if (candidate != current.name || (record.flags & (iso9660::DIRECTORY | iso9660::ASSOCIATED)))
                    return refuse("the extents of " + current.name + " are not recorded together");
            } else {
                if (record.flags & (iso9660::DIRECTORY | iso9660::ASSOCIATED)) continue;
                if (candidate != name && !other_case.matches(candidate)) continue;
                current = recorded_file();
                current.name = candidate;
            }
            if (record.is_interleaved())
                return refuse(candidate + " is recorded interleaved, which the tool does not read");
            // Tested before the store below, so that the index stays inside the array.
            if (current.count == MAX_EXTENTS)
                return refuse(candidate + " is recorded in more than " + std::to_string(MAX_EXTENTS) + " extents");
            // The data begins after any extended attribute blocks, so the sum can exceed 32 bits
            // even though the recorded extent does not; the cast below would then wrap to a wrong
            // sector.
            if (record.data_sector() > UINT32_MAX)
                return refuse("the extent of " + candidate + " lies past the end of any disc");
            current.extents[current.count++] = {uint32_t(record.data_sector()), uint32_t(record.size)};
            current.goes_on = (record.flags & iso9660::MULTI_EXTENT) != 0;
            if (current.goes_on) continue;
            // An exact name wins as soon as its last extent is read, even after a match in other
            // case. With "CG.KWZ" wanted, an earlier "cg.kwz" is only kept in `other`, and the
            // search goes on to the directory's end in case the exact name follows.
            if (current.name == name) return take(current);
            other_case.take(current.name);
            // The next matching file overwrites `current`, so the extents are copied whenever the
            // name just offered is the one the matcher now holds.
            if (other_case.found() == current.name) other = current;
        }
    }
    // The directory ended while a record still promised another extent; taking the file now would
    // give a truncated archive.
    if (current.goes_on) return refuse("the last extent of " + current.name + " is missing");
    if (other_case.found().empty()) return refuse("no " + name + " in the root directory");
    other_case.report(where);
    return take(other);
}

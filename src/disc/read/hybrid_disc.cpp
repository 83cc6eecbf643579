/*
 * Looks on a disc for an HFS volume, a UDF file system, partition tables and checksum tags, and
 * judges whether HFS and UDF show the archive at the bytes ISO 9660 records. Both file systems
 * boil a file down to runs of disc bytes, which one comparison checks against the archive's
 * extent. Their readers set the view to unreadable as soon as the file system is recognised and
 * replace it only after their walk, so an early return leaves that answer standing. The four
 * readers share only the track and the result.
 */
#include "disc/read/hybrid_disc.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "big_endian.h"
#include "disc/read/name_match.h"
#include "little_endian.h"

namespace {

// No catalog or directory of a disc comes near these; a hostile one stops here.
constexpr uint32_t MOST_NODES = 65536;
// A root directory's length comes from the disc, so it is held to 1 MiB before memory is allocated
// for it.
constexpr uint64_t MOST_DIRECTORY_BYTES = 1 << 20;

// Bytes [offset, offset + length) of the disc's data, whatever sectors they lie in.
bool read_bytes(disc_track& track, uint64_t offset, uint8_t* out, uint64_t length) {
    uint8_t sector[SECTOR];
    while (length > 0) {
        // With 2,048-byte sectors, 20 bytes at offset 2040 become 8 bytes from the end of sector
        // 0, then 12 from the start of sector 1. A failure part way leaves `out` partly filled.
        const uint64_t s = offset / SECTOR, within = offset % SECTOR;
        const uint64_t piece = std::min<uint64_t>(length, SECTOR - within);
        uint64_t bad = 0;
        if (!read_disc_sectors(track, s, 1, sector, &bad)) return false;
        std::memcpy(out, sector + within, size_t(piece));
        out += piece;
        offset += piece;
        length -= piece;
    }
    return true;
}

// A file's bytes as runs of the disc's bytes: whether they are exactly the archive's.
struct byte_run {
    uint64_t at, length;
};
// The runs must follow one another on the disc without a gap, starting at the archive's first
// sector. An archive of 5,000 bytes at sector 100 matches runs of 4,096 bytes at 204800 and 2,048
// at 208896: the last may reach past the end, as space is given out in whole blocks.
bool runs_are_the_archive(const std::vector<byte_run>& runs, uint64_t length, const disc_extent& archive) {
    if (length != archive.size) return false;
    uint64_t expected = uint64_t(archive.first_sector) * SECTOR, covered = 0;
    for (const byte_run& run : runs) {
        if (covered >= length) break;
        if (run.at != expected) return false;
        expected += run.length;
        covered += run.length;
    }
    return covered >= length;
}

// ---- HFS -----------------------------------------------------------------------------

struct hfs_volume {
    uint64_t start = 0;       // its byte on the disc
    uint64_t block_size = 0;  // an allocation block's bytes
    uint64_t first_block = 0; // allocation block 0's byte in the volume
    std::vector<byte_run> catalog;
};

// Where the catalog's byte lies on the disc.
bool catalog_byte(const hfs_volume& v, uint64_t at, uint64_t& disc_byte) {
    // With runs of 1,000 and 500 bytes, catalog byte 1200 is byte 200 of the second run. A byte
    // beyond the known runs gives false, on which read_hfs() stops.
    for (const byte_run& run : v.catalog) {
        if (at < run.length) {
            disc_byte = run.at + at;
            return true;
        }
        at -= run.length;
    }
    return false;
}

// Reads the three extents a record holds itself; a count of 0 ends them early. A file that
// continues beyond them covers too few bytes here, so it does not pass as the archive.
std::vector<byte_run> hfs_extents(const hfs_volume& v, const uint8_t* record) {
    std::vector<byte_run> runs;
    for (int e = 0; e < 3; ++e) {
        const uint64_t first = read_u16be(record + 4 * e), count = read_u16be(record + 4 * e + 2);
        if (count == 0) break;
        runs.push_back({v.start + v.first_block + first * v.block_size, count * v.block_size});
    }
    return runs;
}

// The HFS volume's start: an Apple partition map's HFS partition, or the disc's start.
bool find_hfs(disc_track& track, uint64_t& start, bool& apple_map) {
    uint8_t block[512];
    if (!read_bytes(track, 0, block, 2)) return false;
    if (block[0] == 'E' && block[1] == 'R') {
        for (uint64_t k = 1; k < 64; ++k) {
            if (!read_bytes(track, k * 512, block, sizeof block) || block[0] != 'P' || block[1] != 'M') break;
            apple_map = true;
            // Nine bytes are compared, so a longer type that begins the same way matches too. The
            // partition's start is counted in 512-byte blocks, whatever the disc's sector size.
            if (std::memcmp(block + 48, "Apple_HFS", 9) == 0) {
                start = uint64_t(read_u32be(block + 8)) * 512;
                return true;
            }
        }
    }
    // Without a map, or with one that names no HFS partition, the volume is tried at byte 0;
    // read_hfs() still checks the signature there.
    start = 0;
    return true;
}

void read_hfs(disc_track& track, const disc_extent& archive, hybrid_disc& out) {
    hfs_volume v;
    if (!find_hfs(track, v.start, out.apple_map)) return;
    // 162 bytes reach just to the end of the catalog's three extents, 12 bytes from 150 on.
    uint8_t mdb[162];
    if (!read_bytes(track, v.start + 1024, mdb, sizeof mdb)) return;
    // HFS+ keeps its catalog in another layout, so it is only reported, never walked.
    if (mdb[0] == 'H' && (mdb[1] == '+' || mdb[1] == 'X')) {
        out.hfs = true;
        out.hfs_view = view_of_archive::unreadable;
        out.detail = "HFS+";
        return;
    }
    if (mdb[0] != 'B' || mdb[1] != 'D') return;
    out.hfs = true;
    out.hfs_view = view_of_archive::unreadable;
    v.block_size = read_u32be(mdb + 20);
    v.first_block = uint64_t(read_u16be(mdb + 28)) * 512;
    if (v.block_size == 0 || v.block_size % 512) return;
    v.catalog = hfs_extents(v, mdb + 150);
    uint8_t header[512];
    uint64_t at = 0;
    // The header node is node 0, at the catalog's first byte. The node size is not known until it
    // is read, but its first 512 bytes hold the fields needed.
    if (!catalog_byte(v, 0, at) || !read_bytes(track, at, header, sizeof header)) return;
    const uint32_t first_leaf = read_u32be(header + 14 + 10), node_size = read_u16be(header + 14 + 18);
    if (node_size < 512 || node_size > 32768) return;
    std::vector<uint8_t> node(node_size);
    std::set<uint32_t> seen;
    view_of_archive view = view_of_archive::none;
    // Leaf nodes form a chain that ends at 0. Remembering the nodes visited ends the walk at a
    // link that leads back, which would otherwise loop until the node limit.
    for (uint32_t n = first_leaf; n != 0 && seen.size() < MOST_NODES && seen.insert(n).second;) {
        if (!catalog_byte(v, uint64_t(n) * node_size, at) || !read_bytes(track, at, node.data(), node_size)) return;
        if (node[8] != 0xFF) return;  // not a leaf node
        const uint32_t records = read_u16be(node.data() + 10);
        for (uint32_t r = 0; r < records && 2 * (r + 1) <= node_size; ++r) {
            // Record offsets are stored backwards from the node's end: record 0's in the last two
            // bytes, record 1's in the two before them.
            const uint32_t offset = read_u16be(node.data() + node_size - 2 * (r + 1));
            if (offset + 8 > node_size) continue;
            const uint8_t* key = node.data() + offset;
            const uint32_t key_length = key[0], name_length = key[6];
            // The length byte does not count itself, and the data starts on an even byte. For
            // "CG.KWZ" the key length is 12, so a record at 14 has its data at 27, rounded up to
            // 28.
            uint32_t data = offset + 1 + key_length;
            data += data % 2;
            // The name must lie within the key, and a whole file record of 102 bytes within the
            // node, before the extents at 74 are read.
            if (name_length > 31 || 7 + name_length > key_length + 1 || data + 102 > node_size) continue;
            const uint8_t* record = node.data() + data;
            if (record[0] != 2) continue;  // not a file
            const std::string name(reinterpret_cast<const char*>(key + 7), name_length);
            const std::vector<byte_run> runs = hfs_extents(v, record + 74);
            // The folder is not looked at: a file counts if it has the archive's name anywhere in
            // the volume, or if it starts at the archive's first sector under another name.
            const bool named = equal_ignoring_case(name, "CG.KWZ");
            const bool placed = !runs.empty() && runs[0].at == uint64_t(archive.first_sector) * SECTOR;
            if (!named && !placed) continue;
            if (runs_are_the_archive(runs, read_u32be(record + 26), archive)) {
                if (view == view_of_archive::none) view = view_of_archive::same;
            } else {
                // One file that differs settles the view: a later match cannot turn it back to
                // same.
                view = view_of_archive::other;
            }
        }
        n = read_u32be(node.data());
    }
    out.hfs_view = view;
}

// ---- UDF -----------------------------------------------------------------------------

constexpr uint64_t ANCHOR_SECTOR = 256;

struct udf_volume {
    uint64_t partition = 0;  // the partition's first sector
};

// Only the tag's number is compared; its checksum is not verified. The sector is left in `out` for
// the caller.
bool read_tag(disc_track& track, uint64_t sector, uint16_t tag, uint8_t* out) {
    uint64_t bad = 0;
    return read_disc_sectors(track, sector, 1, out, &bad) && u16le(out) == tag;
}

// The sectors a file entry's data lies in, and its length; false for a kind of entry
// or of allocation the tool does not read.
bool entry_runs(const uint8_t* entry, const udf_volume& v, std::vector<byte_run>& runs, uint64_t& length) {
    const uint16_t tag = uint16_t(u16le(entry));
    const bool extended = tag == 266;
    if (tag != 261 && !extended) return false;
    length = u64le(entry + 56);
    // An extended entry has the same two lengths 40 bytes further on, and its attributes begin at
    // 216 instead of 176.
    const uint32_t ea = u32le(entry + (extended ? 208 : 168)), ad = u32le(entry + (extended ? 212 : 172));
    const uint32_t at = (extended ? 216 : 176) + ea;
    // Testing `at` first keeps SECTOR - at from wrapping below zero, and the descriptors then end
    // within the sector.
    if (at > SECTOR || ad > SECTOR - at) return false;
    const uint32_t kind = u16le(entry + 34) & 7;
    // Short descriptors take 8 bytes and long ones 16, but both begin with the length and then the
    // block, so the loop reads them alike.
    const uint32_t size = kind == 0 ? 8 : kind == 1 ? 16 : 0;
    if (size == 0) return false;  // extended or embedded descriptors
    for (uint32_t k = 0; k + size <= ad; k += size) {
        // The top two bits are the extent's type and the other 30 its length: 0xC0000800 is type 3
        // with 2,048 bytes.
        const uint32_t bytes = u32le(entry + at + k) & 0x3FFFFFFF, type = u32le(entry + at + k) >> 30;
        if (bytes == 0) break;
        if (type == 3) return false;  // the descriptors go on elsewhere
        // Blocks count from the partition's start: block 20 of a partition at sector 257 is sector
        // 277, byte 567296.
        runs.push_back({(v.partition + u32le(entry + at + k + 4)) * SECTOR, bytes});
    }
    return true;
}

void read_udf(disc_track& track, const disc_extent& archive, hybrid_disc& out) {
    uint8_t sector[SECTOR];
    if (!read_tag(track, ANCHOR_SECTOR, 2, sector)) return;
    out.udf = true;
    out.udf_view = view_of_archive::unreadable;
    // The sequence's length is recorded in bytes; at most 64 of its sectors are looked at.
    const uint64_t sequence = u32le(sector + 20), sequence_sectors = u32le(sector + 16) / SECTOR;
    udf_volume v;
    bool partition = false;
    uint64_t file_set = 0;
    bool logical = false;
    for (uint64_t s = sequence; s < sequence + std::min<uint64_t>(sequence_sectors, 64); ++s) {
        uint64_t bad = 0;
        if (!read_disc_sectors(track, s, 1, sector, &bad)) return;
        const uint32_t tag = u16le(sector);
        if (tag == 5 && !partition) {
            v.partition = u32le(sector + 188);
            partition = true;
        } else if (tag == 6 && !logical) {
            // Block numbers are used as sector numbers from here on, which holds only while a
            // block is one sector.
            if (u32le(sector + 212) != SECTOR) return;
            file_set = u32le(sector + 252);
            logical = true;
        } else if (tag == 8) {
            break;
        }
    }
    if (!partition || !logical || !read_tag(track, v.partition + file_set, 256, sector)) return;
    std::vector<byte_run> root;
    uint64_t root_length = 0, unread = 0;
    // The root entry's place is taken from the file set descriptor before this read overwrites the
    // same buffer.
    if (!read_disc_sectors(track, v.partition + u32le(sector + 404), 1, sector, &unread) ||
        !entry_runs(sector, v, root, root_length) || root_length > MOST_DIRECTORY_BYTES)
        return;
    std::vector<uint8_t> directory(static_cast<size_t>(root_length));
    uint64_t filled = 0;
    for (const byte_run& run : root) {
        // Runs may hold more than the directory's recorded length; the surplus is not read, so the
        // buffer cannot overflow.
        const uint64_t piece = std::min(run.length, root_length - filled);
        if (!read_bytes(track, run.at, directory.data() + filled, piece)) return;
        filled += piece;
    }
    if (filled < root_length) return;
    view_of_archive view = view_of_archive::none;
    for (uint64_t at = 0; at + 38 <= root_length;) {
        const uint8_t* id = directory.data() + at;
        if (u16le(id) != 257) break;
        const uint32_t name_length = id[19], implementation = u16le(id + 36);
        // An identifier is padded to a multiple of four: a 7-byte name (the character-size byte
        // and "CG.KWZ") with no implementation bytes gives 45, so the next starts 48 bytes on.
        const uint64_t size = (38 + uint64_t(implementation) + name_length + 3) / 4 * 4;
        if (at + 38 + implementation + name_length > root_length) break;
        const uint8_t* name = id + 38 + implementation;
        // The text serves only for comparison with an ASCII name, so a 16-bit character with a
        // high byte becomes '?', which cannot match.
        std::string text;
        if (name_length > 0 && name[0] == 8)
            text.assign(reinterpret_cast<const char*>(name + 1), name_length - 1);
        else if (name_length > 0 && name[0] == 16)
            for (uint32_t k = 1; k + 1 < name_length; k += 2) text.push_back(name[k] == 0 ? char(name[k + 1]) : '?');
        if (!(id[18] & 0x02) && equal_ignoring_case(text, "CG.KWZ")) {
            std::vector<byte_run> runs;
            uint64_t length = 0;
            uint64_t bad = 0;
            // The entry may reuse `sector`, as the directory being walked has a buffer of its own.
            if (!read_disc_sectors(track, v.partition + u32le(id + 24), 1, sector, &bad) ||
                !entry_runs(sector, v, runs, length)) {
                out.udf_view = view_of_archive::unreadable;
                return;
            }
            view = runs_are_the_archive(runs, length, archive) ? view_of_archive::same : view_of_archive::other;
        }
        at += size;
    }
    out.udf_view = view;
}

// ---- Partition tables and checksum tags ------------------------------------------------

void read_partition_tables(disc_track& track, hybrid_disc& out) {
    uint8_t head[1024];
    if (!read_bytes(track, 0, head, sizeof head)) return;
    // The signature alone is not enough: at least one of the four entries must have a partition
    // type other than 0.
    if (head[510] == 0x55 && head[511] == 0xAA)
        for (int p = 0; p < 4; ++p) out.mbr = out.mbr || head[446 + 16 * p + 4] != 0;
    out.gpt = std::memcmp(head + 512, "EFI PART", 8) == 0;
    uint8_t wide[8];
    // The GPT header lies in the second logical block: byte 512 with 512-byte blocks, byte 4096
    // with 4,096-byte ones.
    if (!out.gpt && read_bytes(track, 4096, wide, sizeof wide)) out.gpt = std::memcmp(wide, "EFI PART", 8) == 0;
}

constexpr char CHECKSUM_TAG[] = "libisofs_checksum_tag_v";

// xorriso writes its tags in the sectors after the volume descriptors, after the
// directory tree, and at the session's end.
void read_checksum_tags(disc_track& track, const volume_map& map, hybrid_disc& out) {
    std::vector<sector_range> places = map.structures;
    for (sector_range& range : places) ++range.count;  // and the sector after each
    // Covers the volume's last 32 sectors and the 32 after it: sectors 968 to 1031 for a volume of
    // 1,000.
    places.push_back({map.volume_sectors > 32 ? map.volume_sectors - 32 : 0, 64});
    uint8_t sector[SECTOR];
    uint64_t looked = 0;
    for (const sector_range& range : places) {
        // The limit of 4,096 sectors is shared by all the places together, not granted to each.
        for (uint64_t s = range.first; s < range.end() && looked < 4096; ++s, ++looked) {
            uint64_t bad = 0;
            // An unreadable sector ends only this range, and the next is still tried; the last
            // range may well run past the disc's end.
            if (!read_disc_sectors(track, s, 1, sector, &bad)) break;
            if (std::memcmp(sector, CHECKSUM_TAG, sizeof CHECKSUM_TAG - 1) == 0) {
                out.md5_tags = true;
                return;
            }
        }
    }
}

}  // namespace

void read_hybrid_disc(disc_track& track, const disc_extent& archive, const volume_map& map, hybrid_disc& out) {
    // Clearing the result first keeps an earlier disc's findings out when the caller reuses the
    // object.
    out = hybrid_disc();
    read_partition_tables(track, out);
    read_hfs(track, archive, out);
    read_udf(track, archive, out);
    read_checksum_tags(track, map, out);
}

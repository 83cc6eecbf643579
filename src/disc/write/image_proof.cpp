/*
 * Reads a staged image back and compares it with the plan, the layout and the checksums taken
 * while writing. The archive's place is checked first, on the disc source that the later steps
 * read through; then come the data track's sectors, the file system's list of files, and finally
 * the other tracks. The first mismatch ends the proof and is described in the failure.
 */
#include "disc/write/image_proof.h"

#include <algorithm>
#include <vector>

#include "disc/read/disc_image.h"
#include "platform/input_file.h"

namespace {

constexpr uint32_t RUN = 256;

// Cuts at the last slash of either kind; a path without one is returned whole.
std::string base_name(const std::string& path) {
    const size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// A new file as the sheet read back names it: beside the sheet.
std::string new_file(const disc_file_source& back, const image_layout& layout, size_t file) {
    // The sheet is taken as the first of the track's files. With a sheet `a/b.cue` and a layout
    // path `x/t.bin`, the result is `a/t.bin`.
    const std::string& sheet = back.track.files[0];
    const size_t cut = sheet.find_last_of("/\\");
    return (cut == std::string::npos ? "" : sheet.substr(0, cut + 1)) + base_name(layout.files[file].path);
}

// Leaves `reason` untouched, so a text the disc reader put there before the call survives.
bool fail(image_proof_failure& failure, image_proof_failure::kind_of kind, uint64_t sector = 0, unsigned track = 0) {
    failure.kind = kind;
    failure.sector = sector;
    failure.track = track;
    return false;
}

// Every data track sector against its checksum; an ISO image's last sector may end inside
// it, its missing bytes read as zeros.
bool sectors_hold(disc_file_source& back, const image_layout& layout, const image_plan& plan,
                  const image_checksums& sums, image_proof_failure& failure) {
    // Guards the indexing below: with too few checksums, the first sector without one is reported.
    if (sums.sectors.size() < plan.track_sectors) return fail(failure, image_proof_failure::sector_differs, sums.sectors.size());
    std::vector<uint8_t> data(size_t(RUN) * SECTOR);
    // The short last sector counts only while the track has its old length; once the track has
    // grown, all its sectors are read as whole ones.
    const bool ends_inside = layout.form == image_form::iso && layout.data_tail && plan.track_sectors == layout.data_sectors;
    const uint64_t whole = ends_inside ? plan.track_sectors - 1 : plan.track_sectors;
    for (uint64_t first = 0; first < plan.track_sectors; first += RUN) {
        const uint32_t count = uint32_t(std::min<uint64_t>(RUN, plan.track_sectors - first));
        // The whole sectors of this run. For 600 sectors with a short last one, the run at 512 has
        // a count of 88, of which 87 are readable here.
        const uint32_t readable = uint32_t(std::min<uint64_t>(count, whole > first ? whole - first : 0));
        uint64_t bad = 0;
        if (readable && !read_disc_sectors(back.track, first, readable, data.data(), &bad))
            return fail(failure, image_proof_failure::sector_differs, bad);
        if (readable < count) {
            // The buffer still holds the run before, so the rest is cleared before the tail's few
            // bytes are read over it; the checksum covers the full padded sector.
            std::fill(data.begin() + long(readable) * SECTOR, data.end(), 0);
            const uint64_t at = back.track.layout.start + (first + readable) * SECTOR;
            if (!read_whole(back.track.image_file, at, data.data() + size_t(readable) * SECTOR, layout.data_tail))
                return fail(failure, image_proof_failure::sector_differs, first + readable);
        }
        // Each sector has its own checksum, which lets a failure name the exact sector.
        for (uint32_t k = 0; k < count; ++k)
            if (crc_of(0, data.data() + size_t(k) * SECTOR, SECTOR) != sums.sectors[size_t(first + k)])
                return fail(failure, image_proof_failure::sector_differs, first + k);
    }
    return true;
}

// The bytes of a new file from `at` for `length`, against a checksum.
bool bytes_hold(const std::string& path, uint64_t at, uint64_t length, uint32_t crc) {
    input_file file;
    open_failure opening;
    if (!open_input_file(path, file, opening)) return false;
    // The file is read in pieces of 1 MiB with the checksum carried from one to the next, so a
    // long track needs no large buffer.
    std::vector<uint8_t> chunk(1 << 20);
    uint32_t got = 0;
    bool good = true;
    for (uint64_t done = 0; good && done < length;) {
        const uint64_t piece = std::min<uint64_t>(chunk.size(), length - done);
        good = read_whole(file, at + done, chunk.data(), piece);
        // After a failed read this value means nothing, but `good` is false by then and decides
        // the result.
        got = crc_of(got, chunk.data(), size_t(piece));
        done += piece;
    }
    close_input_file(file);
    return good && got == crc;
}

// Every other track where the layout put it, and every other piece with its bytes.
bool tracks_hold(const disc_file_source& back, const disc_track& original, const image_layout& layout,
                 const image_plan& plan, const image_checksums& sums, image_proof_failure& failure) {
    const std::vector<medium_track>& tracks = back.track.tracks;
    if (layout.form == image_form::iso) return true;
    // The counts must agree before the loop below uses one index for both lists of tracks.
    if (tracks.size() != original.tracks.size() || back.track.data_track != original.data_track)
        return fail(failure, image_proof_failure::track_differs, 0, unsigned(tracks.size()));
    // Bytes by which tracks behind the data track in its file move on. Ten more sectors of 2,352
    // bytes give 23,520, so a track laid out at 1,000,000 is expected at 1,023,520.
    const uint64_t grown = (plan.track_sectors - plan.original_sectors) * layout.data_frame;
    for (size_t k = 0; k < tracks.size(); ++k) {
        const track_place& place = layout.places[k];
        const uint64_t at = place.at + (place.follows_data ? grown : 0);
        // Only the base names are compared, so the directories in the two paths play no part.
        const bool same_file = base_name(back.track.track_files[tracks[k].file]) == base_name(layout.files[place.file].path);
        if (tracks[k].audio != original.tracks[k].audio || !same_file || tracks[k].start != at)
            return fail(failure, image_proof_failure::track_differs, 0, tracks[k].number);
    }
    for (size_t f = 0; f < layout.files.size(); ++f) {
        // Pieces lie one after another in a file, so this running offset is where the next one
        // starts.
        uint64_t at = 0;
        const std::string path = new_file(back, layout, f);
        for (size_t p = 0; p < layout.files[f].pieces.size(); ++p) {
            const file_piece& piece = layout.files[f].pieces[p];
            // The data track's sectors were compared by sectors_hold; here its new length only
            // moves the offset on.
            if (piece.data_track) {
                at += plan.track_sectors * layout.data_frame;
                continue;
            }
            // A piece carries no track number here, so the failure gives track 0.
            if (!bytes_hold(path, at, piece.bytes(), sums.pieces[f][p]))
                return fail(failure, image_proof_failure::track_differs, 0, 0);
            at += piece.bytes();
        }
    }
    return true;
}

}  // namespace

bool prove_image(const std::string& staged_image, const disc_track& original, const image_layout& layout,
                 const image_plan& plan, const volume_map& original_map, const image_checksums& sums,
                 disc_file_source& back, image_proof_failure& failure) {
    failure = image_proof_failure();
    if (read_disc_archive(staged_image, "CG.KWZ", back, failure.reason) != disc_open::opened)
        return fail(failure, image_proof_failure::unreadable);
    // The archive must be one extent, since the plan describes a single run of sectors.
    if (back.extent_count != 1 || back.extents[0].first_sector != plan.archive_first ||
        back.extents[0].size != plan.archive_bytes)
        return fail(failure, image_proof_failure::archive_elsewhere);
    if (!sectors_hold(back, layout, plan, sums, failure)) return false;
    volume_map map;
    if (!map_volume(back, map, failure.reason)) return fail(failure, image_proof_failure::unreadable);
    // The sizes are compared first because std::equal takes its length from the first list alone.
    // Files are matched by position, so the same ranges in another order count as a difference.
    if (map.archive_records.size() != original_map.archive_records.size() || map.files.size() != original_map.files.size() ||
        !std::equal(map.files.begin(), map.files.end(), original_map.files.begin(),
                    [](const sector_range& a, const sector_range& b) { return a.first == b.first && a.count == b.count; }))
        return fail(failure, image_proof_failure::files_differ);
    return tracks_hold(back, original, layout, plan, sums, failure);
}

/*
 * Decides where a new archive goes on the disc and prepares the sectors that must change with it,
 * writing nothing itself. The place is chosen from the old extent, the map of used sectors and the
 * track's length; the other views and partition tables are then checked against that choice. Only
 * when they pass are directory records and volume descriptors read and patched, in memory, into
 * the plan's `changed` map. A false return leaves the plan partly filled, with the reason in the
 * refusal.
 */
#include "disc/write/image_plan.h"

#include <algorithm>

#include "disc/read/iso9660.h"
#include "little_endian.h"

namespace {

// Rounds up: 2,048 bytes take 1 sector, 2,049 take 2, and 0 take none.
uint64_t sectors_for(uint64_t bytes) { return (bytes + SECTOR - 1) / SECTOR; }

// The result is false in every case, so a caller can record the reason and return in one
// statement.
bool refuse(plan_refusal& refusal, plan_refusal::kind_of kind, const char* view, const std::string& detail = "") {
    refusal.kind = kind;
    refusal.view = view;
    refusal.detail = detail;
    return false;
}

// Another view of the archive: false when the new archive cannot keep it.
bool check_view(bool present, view_of_archive view, const char* name, bool archive_moves, const std::string& detail,
                plan_refusal& refusal) {
    if (!present) return true;
    switch (view) {
    case view_of_archive::none: return true;
    case view_of_archive::same:
        // The caller passes true for any place but `kept`, so an archive that changes size where
        // it stands is refused here too.
        return !archive_moves || refuse(refusal, plan_refusal::left_behind, name);
    case view_of_archive::other: return refuse(refusal, plan_refusal::other_view, name, detail);
    case view_of_archive::unreadable: return refuse(refusal, plan_refusal::unread_view, name, detail);
    }
    return true;
}

}  // namespace

bool plan_image(disc_file_source& disc, const volume_map& map, const hybrid_disc& hybrid, uint64_t track_sectors,
                uint64_t archive_bytes, image_plan& plan, plan_refusal& refusal) {
    plan = image_plan();
    refusal = plan_refusal();
    const disc_extent& old = disc.extents[0];
    plan.old_first = old.first_sector;
    // An empty archive still counts as one sector, so the overlap test below has a range to look
    // at.
    plan.old_sectors = std::max<uint64_t>(sectors_for(old.size), 1);
    plan.archive_bytes = archive_bytes;
    plan.archive_sectors = sectors_for(archive_bytes);
    plan.original_sectors = track_sectors;
    const bool shared = overlaps(map.used, {plan.old_first, plan.old_sectors});
    const bool ends_the_image = plan.old_first + plan.old_sectors >= track_sectors;
    // Unshared sectors are reused when the new archive fits in them, or when nothing lies behind
    // them in the track. Any other size there is `grown`, a smaller one included.
    if (!shared && (plan.archive_sectors <= plan.old_sectors || ends_the_image)) {
        plan.archive_first = plan.old_first;
        plan.place = archive_bytes == old.size ? archive_place::kept : archive_place::grown;
    } else {
        plan.archive_first = track_sectors;
        plan.place = archive_place::moved;
    }
    const uint64_t end = plan.archive_first + plan.archive_sectors;
    // Extents and space sizes are written below as 32-bit numbers, so a larger end would be cut
    // short by the casts.
    if (end > UINT32_MAX) return refuse(refusal, plan_refusal::past_sector_numbers, "");
    // The track does not shrink: an archive ending before the old track end leaves the length as
    // it was.
    plan.track_sectors = std::max(track_sectors, end);
    const bool image_grows = plan.track_sectors > track_sectors;
    const bool moves = plan.place != archive_place::kept;
    if (!check_view(hybrid.hfs, hybrid.hfs_view, "HFS", moves, hybrid.detail, refusal) ||
        !check_view(hybrid.udf, hybrid.udf_view, "UDF", moves, hybrid.detail, refusal))
        return false;
    if (image_grows && (hybrid.mbr || hybrid.gpt || hybrid.apple_map))
        return refuse(refusal, plan_refusal::partition_table,
                      hybrid.gpt ? "GPT" : hybrid.mbr ? "MBR" : "Apple partition map");
    if (plan.place == archive_place::kept) return true;

    // Gives the plan's own copy of a sector, read from the disc on first use. Two records in one
    // sector therefore patch the same bytes, and the second keeps the first one's change.
    auto sector_data = [&](uint64_t s) -> std::vector<uint8_t>* {
        auto found = plan.changed.find(s);
        if (found != plan.changed.end()) return &found->second;
        std::vector<uint8_t> data(SECTOR);
        uint64_t bad = 0;
        if (!read_disc_sectors(disc.track, s, 1, data.data(), &bad)) {
            refusal.kind = plan_refusal::unreadable;
            refusal.sector = bad;
            return nullptr;
        }
        return &(plan.changed[s] = std::move(data));
    };
    for (const record_place& place : map.archive_records) {
        std::vector<uint8_t>* data = sector_data(place.sector);
        if (!data) return false;
        put_u32_both(data->data() + place.offset + iso9660::EXTENT_AT, uint32_t(plan.archive_first));
        put_u32_both(data->data() + place.offset + iso9660::SIZE_AT, uint32_t(archive_bytes));
    }
    // The space size is only raised: with a volume of 1,000 sectors, an archive ending at 900
    // leaves the descriptors alone, one ending at 1,200 sets them to 1,200.
    if (end > map.volume_sectors) {
        for (uint64_t descriptor : map.descriptors) {
            std::vector<uint8_t>* data = sector_data(descriptor);
            if (!data) return false;
            put_u32_both(data->data() + iso9660::SPACE_SIZE_AT, uint32_t(end));
        }
    }
    return true;
}

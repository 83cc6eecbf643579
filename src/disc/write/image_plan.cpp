#include "disc/write/image_plan.h"

#include <algorithm>

namespace {

uint64_t sectors_for(uint64_t bytes) { return (bytes + SECTOR - 1) / SECTOR; }

// ISO 9660's both-endian 32-bit number: little-endian, then big-endian.
void put_both_endian(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        at[i] = uint8_t(value >> (8 * i));
        at[7 - i] = uint8_t(value >> (8 * i));
    }
}

}  // namespace

uint64_t data_track_sectors(const disc_track& track) {
    return track.layout.track_sectors ? track.layout.track_sectors : sectors_held(track);
}

bool plan_image(disc_file_source& original, const volume_map& map, uint64_t archive_bytes, image_plan& plan,
                std::string& reason) {
    plan = image_plan();
    const disc_extent& old = original.extents[0];
    const uint64_t old_sectors = sectors_for(old.size);
    plan.archive_bytes = archive_bytes;
    plan.archive_sectors = sectors_for(archive_bytes);
    plan.original_sectors = data_track_sectors(original.track);
    plan.original_archive_last = old.first_sector + std::max<uint64_t>(old_sectors, 1) - 1;
    const bool nothing_after = old.first_sector + old_sectors > map.last_used;
    plan.archive_first = plan.archive_sectors <= old_sectors || nothing_after ? old.first_sector : map.last_used + 1;
    plan.moved = plan.archive_first != old.first_sector;
    const uint64_t end = plan.archive_first + plan.archive_sectors;
    if (end > UINT32_MAX) {
        reason = "the new archive would lie past the last sector a disc's numbers reach";
        return false;
    }
    plan.track_sectors = std::max(plan.original_sectors, end);
    auto sector_data = [&](uint64_t s) -> std::vector<uint8_t>* {
        auto found = plan.changed.find(s);
        if (found != plan.changed.end()) return &found->second;
        std::vector<uint8_t> data(SECTOR);
        uint64_t bad = 0;
        if (!read_disc_sectors(original.track, s, 1, data.data(), &bad)) {
            reason = "sector " + std::to_string(bad) + " of the file system cannot be read";
            return nullptr;
        }
        return &(plan.changed[s] = std::move(data));
    };
    for (const record_place& place : map.archive_records) {
        std::vector<uint8_t>* data = sector_data(place.sector);
        if (!data) return false;
        put_both_endian(data->data() + place.offset + 2, uint32_t(plan.archive_first));
        put_both_endian(data->data() + place.offset + 10, uint32_t(archive_bytes));
    }
    if (end > map.volume_sectors) {
        for (uint64_t descriptor : map.descriptors) {
            std::vector<uint8_t>* data = sector_data(descriptor);
            if (!data) return false;
            put_both_endian(data->data() + 80, uint32_t(end));
        }
    }
    return true;
}

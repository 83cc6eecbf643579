#include "disc/read/sectors.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t CHUNK_FRAMES = 64;

int64_t read_image(const disc_track& track, uint64_t offset, uint8_t* out, uint64_t length) {
    return read_at(track.image_file, offset, out, length, nullptr);
}

// Whole sectors of a raw image, in runs of frames, each sector's data copied out of its
// frame. A run that cannot be read is read frame by frame, to find the first sector
// that cannot.
bool read_raw_sectors(disc_track& track, uint64_t first, uint64_t count, uint8_t* out, uint64_t* bad) {
    const disc_layout& layout = track.layout;
    if (!frames_readable(layout.frame, layout.data_offset) ||
        (!track.frames.data() && !track.frames.allocate(size_t(CHUNK_FRAMES) * SUBCHANNEL_FRAME))) {
        *bad = first;
        return false;
    }
    uint8_t* chunk = track.frames.data();
    while (count > 0) {
        const uint32_t run = uint32_t(std::min<uint64_t>(count, CHUNK_FRAMES));
        uint64_t unread = 0;
        const bool read = read_track_frames(track, first, run, chunk, &unread);
        const uint32_t whole = read ? run : uint32_t(unread - first);
        for (uint32_t s = 0; s < whole; ++s)
            std::memcpy(out + uint64_t(s) * SECTOR, chunk + uint64_t(s) * layout.frame + layout.data_offset, SECTOR);
        if (!read) {
            *bad = unread;
            return false;
        }
        first += run;
        count -= run;
        out += uint64_t(run) * SECTOR;
    }
    return true;
}

// Bytes [skip, skip + length) of the data that starts at `sector`, read byte for byte
// as far as the layout allows: where the sectors adjoin, with one read; in a raw image,
// whole sectors in runs of frames and a part sector at either end by itself. False,
// with `*bad` the first sector that could not be read, when any could not.
bool read_within_track(disc_track& track, uint64_t sector, uint64_t skip, uint64_t length, uint8_t* out,
                       uint64_t* bad) {
    const disc_layout& layout = track.layout;
    if (layout.frame == SECTOR) {
        const uint64_t at = layout.start + sector * SECTOR + skip;
        const int64_t got = read_image(track, at, out, length);
        if (uint64_t(got) == length) return true;
        if (got >= 0) {
            *bad = sector + (skip + uint64_t(got)) / SECTOR;
            return false;
        }
        // A read error: sector by sector, to find the first that cannot be read.
        for (uint64_t done = 0; done < length;) {
            const uint64_t piece = std::min(length - done, SECTOR - (skip + done) % SECTOR);
            if (read_image(track, at + done, out + done, piece) != int64_t(piece)) {
                *bad = sector + (skip + done) / SECTOR;
                return false;
            }
            done += piece;
        }
        return true;
    }
    while (length > 0) {
        const uint64_t s = sector + skip / SECTOR, within = skip % SECTOR;
        uint64_t piece;
        if (within == 0 && length >= SECTOR) {
            piece = length / SECTOR * SECTOR;
            if (!read_raw_sectors(track, s, piece / SECTOR, out, bad)) return false;
        } else {
            piece = std::min(length, SECTOR - within);
            const uint64_t at = layout.start + s * layout.frame + layout.data_offset + within;
            if (read_image(track, at, out, piece) != int64_t(piece)) {
                *bad = s;
                return false;
            }
        }
        skip += piece;
        out += piece;
        length -= piece;
    }
    return true;
}

// The same by the disc's sector numbers: those before the track's first are not in it.
bool read_data(disc_track& track, uint64_t sector, uint64_t skip, uint64_t length, uint8_t* out, uint64_t* bad) {
    const uint64_t first = track.layout.first_sector;
    if (sector < first) {
        *bad = sector;
        return false;
    }
    if (read_within_track(track, sector - first, skip, length, out, bad)) return true;
    *bad += first;
    return false;
}

}  // namespace

bool read_disc_sectors(disc_track& track, uint64_t first, uint32_t count, uint8_t* out, uint64_t* bad) {
    return read_data(track, first, 0, uint64_t(count) * SECTOR, out, bad);
}

bool read_track_frames(disc_track& track, uint64_t first, uint64_t count, uint8_t* out, uint64_t* bad,
                       unsigned long* error) {
    const disc_layout& layout = track.layout;
    const uint64_t at = layout.start + first * layout.frame;
    if (read_whole(track.image_file, at, out, count * layout.frame)) return true;
    // Frame by frame, to find the first that cannot be read.
    for (uint64_t k = 0; k < count; ++k)
        if (read_at(track.image_file, at + k * layout.frame, out + k * layout.frame, layout.frame, error) !=
            int64_t(layout.frame)) {
            *bad = first + k;
            return false;
        }
    return true;
}

uint64_t sectors_held(const disc_track& track) {
    const disc_layout& layout = track.layout;
    const uint64_t length = track.image_file.length;
    return layout.first_sector + (length > layout.start ? (length - layout.start) / layout.frame : 0);
}

namespace {

uint64_t sectors_of(const disc_extent& extent) { return (uint64_t(extent.size) + SECTOR - 1) / SECTOR; }

}  // namespace

void disc_file_source::take(const disc_extent* file_extents, int count, const std::string& name) {
    extent_count = count;
    length_ = present_ = 0;
    const disc_layout& layout = track.layout;
    const uint64_t held = sectors_held(track);
    // An image of 2,048-byte sectors holds its last sector's bytes up to its end, whole or
    // not; a raw image holds whole frames.
    const uint64_t image_bytes = track.image_file.length > layout.start ? track.image_file.length - layout.start : 0;
    bool whole = true;
    for (int i = 0; i < count; ++i) {
        const disc_extent& extent = extents[i] = file_extents[i];
        length_ += extent.size;
        if (!whole) continue;
        uint64_t available = 0;
        if (extent.first_sector >= layout.first_sector && layout.frame == SECTOR) {
            const uint64_t from = (extent.first_sector - layout.first_sector) * SECTOR;
            available = image_bytes > from ? image_bytes - from : 0;
        } else if (held > extent.first_sector) {
            available = (held - extent.first_sector) * SECTOR;
        }
        whole = available >= extent.size;
        present_ += std::min<uint64_t>(extent.size, available);
    }
    name_ = name;
}

uint64_t disc_file_source::last_sector() const {
    uint64_t last = 0;
    for (int i = 0; i < extent_count; ++i)
        last = std::max(last, uint64_t(extents[i].first_sector) + std::max<uint64_t>(sectors_of(extents[i]), 1) - 1);
    return last;
}

void disc_file_source::close() {
    close_input_file(track.image_file);
    track.layout = disc_layout();
    track.frames.release();
    track.files.clear();
    track.kind = medium_kind::image;
    track.track_files.clear();
    track.tracks.clear();
    track.data_track = 0;
    track.sessions = 1;
    extent_count = 0;
    length_ = present_ = 0;
}

// The file's bytes: offset k of an extent lies in its sector k / 2048.
// What the image does not hold reads as the file's end does: nothing.
int64_t disc_file_source::read(uint64_t offset, uint8_t* out, uint32_t length) {
    if (offset >= present_) return 0;
    length = uint32_t(std::min<uint64_t>(length, present_ - offset));
    uint32_t done = 0;
    uint64_t extent_start = 0;
    int e = 0;
    while (done < length) {
        const uint64_t at = offset + done;
        while (at >= extent_start + extents[e].size) extent_start += extents[e++].size;
        const disc_extent& extent = extents[e];
        const uint32_t piece = uint32_t(std::min<uint64_t>(length - done, extent_start + extent.size - at));
        uint64_t bad = 0;
        if (!read_data(track, extent.first_sector, at - extent_start, piece, out + done, &bad)) {
            failure_ = {0, true, bad};
            return -1;
        }
        done += piece;
    }
    return done;
}

/*
 * Produces the whole new data track from front to back into a sink, in runs of up to 256 sectors.
 * The constructor takes the mode, address base and end marks from the original; write then hands
 * each run to write_run, which merges original sectors, archive data, the plan's changed sectors
 * and zeros. For raw output, sectors with new data go through rebuild, while untouched ones keep
 * their frame. A flag marks failures of the two sources, which a failing sink does not set.
 */
#include "disc/write/track_writer.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "disc/raw_sector.h"

namespace {

constexpr uint32_t RUN = 256;
constexpr uint8_t END_OF_RECORD = 0x01, END_OF_FILE = 0x80;

}  // namespace

track_writer::track_writer(disc_track& original, const image_plan& plan, byte_source& archive, uint32_t frame)
    : original_(original), plan_(plan), archive_(archive), frame_(frame) {
    // The buffers are sized once for a full run and reused; `frames_` has the original's frame
    // size, `out_` the new one's.
    data_.resize(size_t(RUN) * SECTOR);
    if (frame != SECTOR) {
        frames_.resize(size_t(RUN) * original.layout.frame);
        out_.resize(size_t(RUN) * frame);
    }
    const disc_layout& layout = original.layout;
    if (layout.frame < RAW_FRAME && layout.frame != 2336) return;
    // Sector 16, the first volume descriptor, gives the mode and the addresses.
    uint8_t head[24];
    if (layout.frame == 2336) {
        mode_ = 2;
    } else if (read_whole(original.image, layout.start + 16 * uint64_t(layout.frame), head, sizeof head)) {
        uint64_t sector = 0;
        mode_ = head[15] == 2 ? 2 : 1;
        // A descriptor address of 166 gives a base of 150; one below 16 is ignored, as the
        // subtraction would wrap.
        if (sector_of_header(head + 12, sector) && sector >= 16) base_ = sector - 16;
    }
    // The original archive's last sector shows how a file's last sector is marked.
    const uint64_t at = layout.start + plan.original_archive_last * layout.frame + (layout.frame == 2336 ? 0 : 16);
    if (mode_ == 2 && read_whole(original.image, at, head, 4)) last_submode_ = head[2];
}

// The new archive's data for sectors [s, s + count) of its extent, the last one's end
// padded with zeros.
bool track_writer::archive_data(uint64_t s, uint32_t count, uint8_t* out) {
    // Turns a track sector into an archive offset: with the archive at sector 1,000, sector 1,256
    // is byte 524,288. `s` must lie within the archive, or the subtractions here wrap.
    const uint64_t at = (s - plan_.archive_first) * SECTOR;
    // For an archive of 5,000 bytes in 3 sectors this is 5,000, and the other 1,144 bytes of the
    // 6,144 become zeros.
    const uint64_t length = std::min<uint64_t>(uint64_t(count) * SECTOR, plan_.archive_bytes - at);
    const int64_t got = archive_.read(at, out, uint32_t(length));
    // A short read fails as well, but only a negative result has a failure to fetch from the
    // source.
    if (got != int64_t(length)) {
        source_failed_ = true;
        if (got < 0) failure_ = archive_.failure();
        return false;
    }
    std::memset(out + length, 0, size_t(uint64_t(count) * SECTOR - length));
    return true;
}

// A raw sector of the track made anew around `data`: its mode and subheader as the
// original frame (when there is one) has them; an archive sector's submode marks the
// archive's end where the original's did.
void track_writer::rebuild(uint64_t s, const uint8_t* frame, const uint8_t* data, uint8_t* out) const {
    int mode = mode_;
    uint8_t subheader[4] = {0, 0, 0x08, 0};
    const bool headed = original_.layout.frame != 2336;
    if (frame) {
        // A 2,336-byte frame has no header, so the track's mode stands for it.
        if (headed) mode = frame[15] == 2 ? 2 : 1;
        std::memcpy(subheader, frame + (headed ? 16 : 0), 4);
    }
    const uint64_t archive_end = plan_.archive_first + plan_.archive_sectors;
    if (s >= plan_.archive_first && s < archive_end) {
        subheader[2] = uint8_t(subheader[2] & ~(END_OF_RECORD | END_OF_FILE));
        // `archive_end` is one past the last sector here, so the last is the one whose successor
        // equals it.
        if (s + 1 == archive_end) subheader[2] |= last_submode_ & (END_OF_RECORD | END_OF_FILE);
    }
    uint8_t raw[RAW_SECTOR];
    make_raw_sector(raw, base_ + s, mode, subheader, data);
    std::memcpy(out, raw + RAW_SECTOR - frame_, frame_);
}

bool track_writer::write_run(file_sink& sink, uint64_t first, uint32_t count) {
    const disc_layout& layout = original_.layout;
    const bool raw = frame_ != SECTOR;
    uint8_t* const data = data_.data();
    // How many sectors of the run the original has: with 1,000 in the original, the run at 768
    // holds 232 and the other 24 are new.
    const uint64_t held = first < plan_.original_sectors ? std::min<uint64_t>(count, plan_.original_sectors - first) : 0;
    // The archive's sectors in the run, read at once; the original's others around them.
    const uint64_t archive_end = plan_.archive_first + plan_.archive_sectors;
    // Clamps the archive to the run. A run of 768 to 1,024 and an archive of 900 to 5,000 give 900
    // to 1,024; when they do not meet, `from` equals `to` and no archive data is read.
    const uint64_t from = std::max(first, std::min(plan_.archive_first, first + count));
    const uint64_t to = std::max(from, std::min(first + count, archive_end));
    auto read_original = [&](uint64_t a, uint64_t b) {
        if (a >= b) return true;
        uint64_t bad = a;
        // Raw frames are read in one go, so a failure names the first sector of the range; the
        // other branch can name the bad one.
        const bool read = raw ? read_whole(original_.image, layout.start + a * layout.frame,
                                           frames_.data() + (a - first) * layout.frame, (b - a) * layout.frame)
                              : read_disc_sectors(original_, a, uint32_t(b - a), data + (a - first) * SECTOR, &bad);
        if (read) return true;
        source_failed_ = true;
        failure_ = {0, true, bad};
        return false;
    };
    // Reads only the parts before and after the archive, each cut off at the original's end.
    if (!read_original(first, std::min(from, first + held)) || !read_original(to, first + held)) return false;
    if (from < to && !archive_data(from, uint32_t(to - from), data + (from - first) * SECTOR)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t s = first + i;
        uint8_t* sector_data = data + size_t(i) * SECTOR;
        // A changed sector from the plan takes precedence over whatever was read for it.
        const auto changed = plan_.changed.find(s);
        const bool in_archive = s >= from && s < to;
        bool made = true;
        if (changed != plan_.changed.end())
            std::memcpy(sector_data, changed->second.data(), SECTOR);
        else if (!in_archive && i < held)
            made = false;  // the original's sector, as it is
        else if (!in_archive)
            std::memset(sector_data, 0, SECTOR);
        if (!raw) continue;
        // Archive sectors get no original frame, even where the original has one: it was not read,
        // and the buffer may hold an earlier run's bytes there.
        const uint8_t* frame = i < held && !in_archive ? frames_.data() + size_t(i) * layout.frame : nullptr;
        uint8_t* out = out_.data() + size_t(i) * frame_;
        if (made)
            rebuild(s, frame, sector_data, out);
        else
            std::memcpy(out, frame, frame_);
    }
    return raw ? sink.put(out_.data(), size_t(count) * frame_) : sink.put(data, size_t(count) * SECTOR);
}

bool track_writer::write(file_sink& sink) {
    // A track of 600 sectors goes out as runs of 256, 256 and 88; the first failing run ends the
    // writing.
    for (uint64_t s = 0; s < plan_.track_sectors; s += RUN)
        if (!write_run(sink, s, uint32_t(std::min<uint64_t>(RUN, plan_.track_sectors - s)))) return false;
    return true;
}

/*
 * Edits the data track inside an already staged copy of the image. begin learns the mode, address
 * base and end marks that raw frames need, so it comes before write; grow_to opens a gap before
 * sectors past the old end are written, or they would land on the tracks that follow. write then
 * replaces sectors in runs, directly for plain 2,048-byte sectors and by rebuilding the frame
 * otherwise. All steps share the sector count and the last error.
 */
#include "disc/write/image_sectors.h"

#include <algorithm>
#include <cstring>

#include "disc/cd_sector.h"
#include "disc/read/iso9660.h"
#include "platform/input_file.h"

namespace {

constexpr uint64_t RUN = 256;
constexpr uint8_t END_OF_RECORD = 0x01, END_OF_FILE = 0x80, FORM_1_DATA = 0x08;
// A MODE2 frame without sync and header: its subheader first.
constexpr uint32_t SUBHEADER_IN_MODE2_FRAME = 0;

// The bytes of the staged file, or false.
bool read_staged(const std::string& path, uint64_t at, uint8_t* out, uint64_t length, unsigned long& error) {
    input_file file;
    open_failure failure;
    if (!open_input_file(path, file, failure)) {
        error = failure.error;
        return false;
    }
    // A short read is a failure too, so callers never work on a partly filled buffer.
    const bool read = read_at(file, at, out, length, &error) == int64_t(length);
    close_input_file(file);
    return read;
}

// A file anew: the old one up to `cut`, `room` zero bytes, then the rest of the old one.
class widened final : public file_content {
public:
    // With an old file of 100 bytes, a cut at 60 and room for 20, the new file has 120 bytes and
    // the old bytes 60 to 99 land at 80 to 119.
    widened(const std::string& old, uint64_t cut, uint64_t room) : old_(old), cut_(cut), room_(room) {}
    bool write(file_sink& sink) override {
        input_file file;
        open_failure failure;
        if (!open_input_file(old_, file, failure)) return false;
        std::vector<uint8_t> chunk(1 << 20);
        bool good = copy(file, 0, cut_, chunk, sink);
        // The chunk still holds copied file data and now serves as the source of zeros, so it must
        // be cleared first.
        std::fill(chunk.begin(), chunk.end(), 0);
        for (uint64_t left = room_; good && left > 0;) {
            const size_t piece = size_t(std::min<uint64_t>(left, chunk.size()));
            good = sink.put(chunk.data(), piece);
            left -= piece;
        }
        good = good && copy(file, cut_, file.length, chunk, sink);
        close_input_file(file);
        return good;
    }

private:
    // Copies the bytes [from, to) through the shared chunk; an empty range succeeds without
    // reading.
    static bool copy(const input_file& file, uint64_t from, uint64_t to, std::vector<uint8_t>& chunk, file_sink& sink) {
        for (uint64_t at = from; at < to;) {
            const uint64_t piece = std::min<uint64_t>(to - at, chunk.size());
            if (!read_whole(file, at, chunk.data(), piece) || !sink.put(chunk.data(), size_t(piece))) return false;
            at += piece;
        }
        return true;
    }
    std::string old_;
    uint64_t cut_, room_;
};

}  // namespace

image_sectors::image_sectors(const image_layout& layout, staged_files& staged)
    : layout_(layout), staged_(staged), path_(staged.staged_path(layout.files[layout.data_file].path)),
      sectors_(layout.data_sectors) {}

bool image_sectors::begin(uint64_t archive_last_sector) {
    const uint32_t frame = layout_.data_frame;
    // Plain sectors have no header or subheader, so there is nothing to learn.
    if (frame == SECTOR) return true;
    // These frames carry no header to read a mode or address from: the mode is fixed and the base
    // stays 0.
    if (frame == MODE2_FRAME) {
        mode_ = 2;
    } else {
        // The first volume descriptor's sector gives the mode and the addresses.
        uint8_t head[MODE1_DATA_AT];
        if (!read_staged(path_, layout_.data_at + iso9660::FIRST_DESCRIPTOR * frame, head, sizeof head, error_))
            return false;
        mode_ = head[MODE_AT] == 2 ? 2 : 1;
        uint64_t sector = 0;
        // If the descriptor's header gives sector 166, the base is 150. An address below the
        // descriptor's own number would wrap around in the subtraction, so the base then stays 0.
        if (sector_of_header(head + HEADER_AT, sector) && sector >= iso9660::FIRST_DESCRIPTOR)
            base_ = sector - iso9660::FIRST_DESCRIPTOR;
    }
    // Without a mode 2 track, or with a last sector outside it, the default submode stays, which
    // has no end marks.
    if (mode_ != 2 || archive_last_sector >= sectors_) return true;
    // The original archive's last sector shows how a file's last sector is marked.
    uint8_t subheader[4];
    const uint64_t at = layout_.data_at + archive_last_sector * frame +
                        (frame == MODE2_FRAME ? SUBHEADER_IN_MODE2_FRAME : MODE1_DATA_AT);
    if (read_staged(path_, at, subheader, sizeof subheader, error_)) last_submode_ = subheader[2];
    return true;
}

bool image_sectors::grow_to(uint64_t sectors) {
    if (sectors <= sectors_) return true;
    const uint64_t room = (sectors - sectors_) * layout_.data_frame;
    const uint64_t end = layout_.data_at + sectors_ * layout_.data_frame -
                         (layout_.data_tail && layout_.data_frame == SECTOR ? SECTOR - layout_.data_tail : 0);
    // When the data track is the last thing in its file nothing has to move, and only the count
    // changes. Otherwise the whole file is rewritten with the gap.
    if (!layout_.data_last) {
        widened content(path_, end, room);
        if (staged_.rewrite(layout_.files[layout_.data_file].path, content) != stage_result::written) {
            error_ = staged_.error();
            return false;
        }
    }
    // Set only once the rewrite has succeeded, so a failed call leaves the old count.
    sectors_ = sectors;
    return true;
}

bool image_sectors::write(uint64_t first, uint64_t count, const uint8_t* data, uint64_t archive_first,
                          uint64_t archive_end) {
    const uint32_t frame = layout_.data_frame;
    const bool raw = frame != SECTOR;
    std::vector<uint8_t> frames(size_t(RUN * frame));
    for (uint64_t done = 0; done < count;) {
        const uint64_t s0 = first + done, run = std::min(RUN, count - done);
        const uint64_t at = layout_.data_at + s0 * frame;
        if (!raw) {
            if (!staged_.write_at(path_, at, data + done * SECTOR, size_t(run * SECTOR))) {
                error_ = staged_.error();
                return false;
            }
            done += run;
            continue;
        }
        // The frames there now, for their modes and subheaders: those of the copy, and
        // none yet past the track's old end.
        const uint64_t old_end = layout_.data_sectors;
        // Measured against the original length, not the grown one, because frames in the gap hold
        // no mode or subheader to keep. With an old end of 1,000, a run of 256 at 900 has 100
        // existing frames.
        const uint64_t existing = s0 < old_end ? std::min(run, old_end - s0) : 0;
        if (existing && !read_staged(path_, at, frames.data(), existing * frame, error_)) return false;
        for (uint64_t k = 0; k < run; ++k) {
            const uint64_t s = s0 + k;
            uint8_t* out = frames.data() + k * frame;
            int mode = mode_;
            uint8_t subheader[4] = {0, 0, FORM_1_DATA, 0};
            if (k < existing) {
                // A mode byte other than 1 or 2 falls back to the track's mode.
                if (frame != MODE2_FRAME) mode = out[MODE_AT] == 2 ? 2 : out[MODE_AT] == 1 ? 1 : mode_;
                // Saved before the new frame is copied over the same bytes of the buffer.
                std::memcpy(subheader, out + (frame == MODE2_FRAME ? SUBHEADER_IN_MODE2_FRAME : MODE1_DATA_AT), 4);
            }
            // Here `archive_end` is the last sector itself, not one past it, and UINT64_MAX turns
            // the marking off.
            if (s >= archive_first && s <= archive_end && archive_end != UINT64_MAX) {
                subheader[2] = uint8_t(subheader[2] & ~(END_OF_RECORD | END_OF_FILE));
                // Only the two end bits come from the old last sector; the other submode bits stay
                // this frame's own.
                if (s == archive_end) subheader[2] |= last_submode_ & (END_OF_RECORD | END_OF_FILE);
            }
            uint8_t made[RAW_FRAME];
            make_raw_sector(made, base_ + s, mode, subheader, data + (done + k) * SECTOR);
            // Takes the end of the full raw sector, so a shorter frame loses its leading bytes,
            // the sync and header.
            std::memcpy(out, made + RAW_FRAME - frame, frame);
        }
        if (!staged_.write_at(path_, at, frames.data(), size_t(run * frame))) {
            error_ = staged_.error();
            return false;
        }
        done += run;
    }
    return true;
}

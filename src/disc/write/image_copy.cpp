/*
 * Writes one file of a new image by walking its pieces in order: runs of other tracks are copied
 * from the original's files, and the data track is produced sector by sector in the layout's frame
 * size. Both paths feed the same sink and leave CRC-32s in the shared sums_, one for a copied
 * piece and one for a data sector. A failed read stops the write and is recorded in failure_; a
 * sink that refuses bytes stops it with failure_ untouched.
 */
#include "disc/write/image_copy.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstring>

#include "disc/cd_sector.h"
#include "disc/read/medium_file.h"

namespace {

constexpr uint64_t RUN_FRAMES = 256;
constexpr uint64_t CHUNK = uint64_t(1) << 20;

}  // namespace

uint32_t crc_of(uint32_t crc, const uint8_t* bytes, size_t length) { return libdeflate_crc32(crc, bytes, length); }

bool image_file_copy::copy_piece(const file_piece& piece, file_sink& sink, uint32_t& crc) {
    crc = 0;
    // An empty piece, such as the run before a data track that starts at byte 0, succeeds with a
    // CRC of 0 and opens no file.
    if (piece.to <= piece.from) return true;
    const std::string& path = original_.track_files[piece.file];
    medium_file file;
    open_failure opening;
    std::string refused;  // never: the original was read so
    if (!open_medium_bytes(path, file, opening, refused)) {
        failure_ = {true, path, false, 0, opening.error};
        return false;
    }
    const bool cut = piece.in_frame != piece.out_frame;
    // A cut piece is read in whole frames, so none straddles two chunks: 2,448-byte frames give
    // steps of 256 * 2,448 = 626,688 bytes.
    const uint64_t step = cut ? RUN_FRAMES * piece.in_frame : CHUNK;
    std::vector<uint8_t> chunk(static_cast<size_t>(step));
    bool good = true;
    for (uint64_t at = piece.from; good && at < piece.to;) {
        const uint64_t length = std::min(step, piece.to - at);
        unsigned long error = 0;
        if (read_at(file, at, chunk.data(), length, &error) != int64_t(length)) {
            const uint64_t frame = piece.in_frame ? piece.in_frame : RAW_FRAME;
            // The sector reported is that of the chunk's first byte, so the unreadable one may lie
            // further on.
            failure_ = {true, path, true, at / frame, error};
            good = false;
            break;
        }
        size_t out = size_t(length);
        if (cut) {
            // Each frame's first bytes, the subchannel after them left out.
            const uint64_t frames = length / piece.in_frame;
            // Frame 0 is already in place. The rest move down in ascending order, so no frame is
            // overwritten before it has moved; source and target can overlap, hence memmove.
            for (uint64_t f = 1; f < frames; ++f)
                std::memmove(chunk.data() + f * piece.out_frame, chunk.data() + f * piece.in_frame, piece.out_frame);
            out = size_t(frames * piece.out_frame);
        }
        crc = crc_of(crc, chunk.data(), out);
        good = sink.put(chunk.data(), out);
        at += length;
    }
    close_input_file(file);
    return good;
}

bool image_file_copy::copy_data_track(file_sink& sink) {
    const disc_layout& in = original_.layout;
    const uint32_t out_frame = layout_.data_frame;
    const bool iso_out = out_frame == SECTOR;
    sums_.sectors.assign(size_t(layout_.data_sectors), 0);
    std::vector<uint8_t> frames(size_t(RUN_FRAMES * in.frame)), made(size_t(RUN_FRAMES * out_frame));
    for (uint64_t first = 0; first < layout_.data_sectors; first += RUN_FRAMES) {
        const uint64_t run = std::min(RUN_FRAMES, layout_.data_sectors - first);
        // data_sectors counts the partial last sector. With 300 sectors and a tail, the second run
        // has first = 256, run = 44 and whole = 43.
        const bool ends_inside = layout_.data_tail && first + run == layout_.data_sectors;
        const uint64_t whole = ends_inside ? run - 1 : run;
        uint64_t bad = 0;
        unsigned long error = 0;
        if (!read_track_frames(original_, first, whole, frames.data(), &bad, &error)) {
            failure_ = {true, original_.image, true, bad + in.start / in.frame, error};
            return false;
        }
        if (ends_inside) {
            uint8_t* last = frames.data() + whole * in.frame;
            // Zeros fill the sector past the tail, so its checksum covers 2,048 bytes even where
            // fewer are written.
            std::memset(last, 0, in.frame);
            if (!read_whole(original_.image_file, in.start + whole * in.frame, last, layout_.data_tail)) {
                failure_ = {true, original_.image, true, first + whole + in.start / in.frame, 0};
                return false;
            }
        }
        uint64_t out_bytes = 0;
        for (uint64_t k = 0; k < run; ++k) {
            const uint8_t* frame = frames.data() + k * in.frame;
            const uint8_t* data = frame + in.data_offset;
            sums_.sectors[size_t(first + k)] = crc_of(0, data, SECTOR);
            uint8_t* out = made.data() + out_bytes;
            if (iso_out) {
                std::memcpy(out, data, SECTOR);
            } else if (in.frame == SECTOR) {
                make_raw_sector(out, first + k, 1, nullptr, data);
            } else {
                std::memcpy(out, frame, out_frame);
            }
            out_bytes += out_frame;
        }
        // An ISO image that ends inside its last sector keeps its length.
        if (ends_inside && iso_out) out_bytes -= SECTOR - layout_.data_tail;
        if (!sink.put(made.data(), size_t(out_bytes))) return false;
    }
    return true;
}

bool image_file_copy::write(file_sink& sink) {
    const layout_file& file = layout_.files[file_];
    // Growing only when too small keeps the checksums of files written earlier.
    if (sums_.pieces.size() < layout_.files.size()) sums_.pieces.resize(layout_.files.size());
    sums_.pieces[file_].assign(file.pieces.size(), 0);
    for (size_t p = 0; p < file.pieces.size(); ++p) {
        const file_piece& piece = file.pieces[p];
        if (piece.data_track ? !copy_data_track(sink) : !copy_piece(piece, sink, sums_.pieces[file_][p])) return false;
    }
    return true;
}

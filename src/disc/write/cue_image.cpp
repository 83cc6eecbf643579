/*
 * Plans a CUE image as a list of files, each made of pieces copied from the original or filled by
 * the new data track, together with the text of its sheet, and then writes such a file piece by
 * piece. A CUE original keeps its division into files and has its sheet rewritten; other originals
 * get a new sheet built from their track table. The layout only measures files and reads the sheet
 * or a header. The bytes are copied later by cue_file_content::write, which opens the originals
 * again by path, so they must still be there.
 */
#include "disc/write/cue_image.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "disc/read/cue_sheet.h"
#include "disc/read/descriptor_file.h"
#include "platform/input_file.h"
#include "platform/output_directory.h"

namespace {

constexpr uint32_t CHUNK_FRAMES = 256;

std::string base_name(const std::string& path) {
    const size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// A dot that begins the name starts no extension: ".track" gives ".bin", as a name without a dot
// does, while "a.b.img" gives ".img".
std::string extension_of(const std::string& path) {
    const std::string base = base_name(path);
    const size_t dot = base.rfind('.');
    return dot == std::string::npos || dot == 0 ? ".bin" : base.substr(dot);
}

std::string two_digits(unsigned n) {
    char text[8];
    std::snprintf(text, sizeof text, "%02u", n);
    return text;
}

uint32_t frame_written(uint32_t frame) { return frame == LARGEST_FRAME ? RAW_FRAME : frame; }

// The name of a new file: the sheet's own with ".bin", or with a file for each track,
// " (Track 2).bin" after it, as rippers name them (the number in two digits on a disc of
// ten tracks or more).
std::string file_name(const std::string& stem, bool several, unsigned track, size_t tracks, const std::string& extension) {
    if (!several) return stem + extension;
    // Track 2 of stem "CG" becomes "CG (Track 2).bin" on a disc of nine tracks and "CG (Track
    // 02).bin" on one of twelve.
    return stem + " (Track " + (tracks >= 10 ? two_digits(track) : std::to_string(track)) + ")" + extension;
}

// The lengths stand in the order of track_files, so medium_track::file indexes both. Measuring
// stops at the first file that does not open, with the reason set.
struct measured_files {
    std::vector<uint64_t> lengths;
    bool measure(const disc_track& track, std::string& reason) {
        for (const std::string& path : track.track_files) {
            input_file file;
            open_failure failure;
            if (!open_input_file(path, file, failure)) {
                reason = printable_name(path) + ": " +
                         (failure.kind.empty() ? system_error_text(failure.error) : failure.kind.c_str());
                return false;
            }
            lengths.push_back(file.length);
            close_input_file(file);
        }
        return true;
    }
};

// A CUE original: its files again, the data track's with the new track in place of the
// old one, and its sheet with the new names.
bool lay_out_from_sheet(const disc_track& track, const image_plan& plan, const std::string& folder,
                        const std::string& stem, cue_image& image, std::string& reason) {
    measured_files measured;
    if (!measured.measure(track, reason)) return false;
    const medium_track& data = track.tracks[track.data_track];
    const bool several = track.track_files.size() > 1;
    std::vector<std::string> names;
    for (size_t f = 0; f < track.track_files.size(); ++f) {
        // A file is named after the first track that lies in it.
        unsigned first = 0;
        for (const medium_track& t : track.tracks)
            if (t.file == f) {
                first = t.number;
                break;
            }
        names.push_back(file_name(stem, several, first, track.tracks.size(),
                                  several ? extension_of(track.track_files[f]) : ".bin"));
        cue_image_file out;
        out.path = folder + names.back();
        const uint64_t length = measured.lengths[f];
        if (f == data.file) {
            // The old track's bytes end at `after`: from byte 0, 1,000 sectors of 2,352 bytes end
            // at 2,352,000, and whatever the file holds from there on is copied behind the new
            // track. With start 0 the piece before it is empty, and write passes over it.
            const uint64_t start = track.layout.start, after = start + plan.original_sectors * data.frame;
            out.pieces.push_back({false, f, 0, std::min(start, length), 0, 0});
            out.pieces.push_back({true, f, 0, 0, 0, 0});
            if (after < length) out.pieces.push_back({false, f, after, length, 0, 0});
        } else {
            out.pieces.push_back({false, f, 0, length, 0, 0});
        }
        image.files.push_back(out);
    }
    input_file sheet;
    open_failure failure;
    if (!open_input_file(track.files[0], sheet, failure)) {
        reason = printable_name(track.files[0]) + ": " + system_error_text(failure.error);
        return false;
    }
    // The sheet is given the sectors by which the track grows, never less than 0: 1,200 in place
    // of 1,000 gives 200, and 900 gives 0.
    const bool rewritten =
        rewrite_cue_sheet(sheet, names, track.data_track,
                          plan.track_sectors - std::min(plan.track_sectors, plan.original_sectors), image.sheet, reason);
    close_input_file(sheet);
    return rewritten;
}

// The sheet's name for a data track by its frames: a raw frame's own header says MODE1
// or MODE2.
std::string data_mode_name(const disc_track& track, const medium_track& t, uint32_t frame) {
    if (frame == SECTOR) return "MODE1/2048";
    if (frame == 2336) return "MODE2/2336";
    input_file file;
    open_failure failure;
    // Zeroed first, so a header that cannot be read gives MODE1. Byte 15 is the mode, after 12
    // bytes of sync and 3 of address.
    uint8_t header[16] = {};
    if (open_input_file(track.track_files[t.file], file, failure)) {
        read_whole(file, t.start, header, sizeof header);
        close_input_file(file);
    }
    return header[15] == 2 ? "MODE2/2352" : "MODE1/2352";
}

// Any other original: its tracks laid out again from their table.
bool lay_out_from_tracks(const disc_track& track, const image_plan& plan, const std::string& folder,
                         const std::string& stem, cue_image& image, std::string& reason) {
    measured_files measured;
    if (!measured.measure(track, reason)) return false;
    const std::vector<medium_track>& tracks = track.tracks;
    bool several = false;
    // One file holds frames of one size. The sizes compared are those written, so tracks that
    // differ only by the subchannel still share a file.
    for (const medium_track& t : tracks) several = several || frame_written(t.frame) != frame_written(tracks[0].frame);
    uint64_t position = 0;  // frames in the file being written
    for (size_t k = 0; k < tracks.size(); ++k) {
        const medium_track& t = tracks[k];
        const uint32_t out_frame = frame_written(t.frame);
        if (image.files.empty() || several) {
            const std::string name = file_name(stem, several, t.number, tracks.size(), ".bin");
            image.files.push_back({folder + name, {}});
            image.sheet += "FILE \"" + name + "\" BINARY\n";
            // INDEX positions count from the start of their own file.
            position = 0;
        }
        std::vector<file_piece>& pieces = image.files.back().pieces;
        const uint64_t length = measured.lengths[t.file];
        const uint64_t first = t.start - std::min(t.pregap, t.start);
        // A track ends where the next one's pregap begins in the same file, so that no pregap is
        // copied twice: a next track at byte 3,528,000 with a pregap of 352,800 ends this one at
        // 3,175,200. Otherwise the table's end or the file's length holds, and the end is never
        // past the file.
        uint64_t end = t.end ? t.end : length;
        if (k + 1 < tracks.size() && tracks[k + 1].file == t.file)
            end = tracks[k + 1].start - std::min(tracks[k + 1].pregap, tracks[k + 1].start);
        end = std::min(end, length);
        const uint64_t pregap_frames = (t.start - first) / t.frame;
        image.sheet += "  TRACK " + two_digits(t.number) + " " +
                       (t.audio ? std::string("AUDIO") : data_mode_name(track, t, out_frame)) + "\n";
        if (pregap_frames) image.sheet += "    INDEX 00 " + position_text(position) + "\n";
        image.sheet += "    INDEX 01 " + position_text(position + pregap_frames) + "\n";
        pieces.push_back({false, t.file, first, t.start, t.frame, out_frame});
        uint64_t frames = pregap_frames;
        // The new track's length is counted here, not the old one's, so the indexes of later
        // tracks in the file move with it.
        if (k == track.data_track) {
            pieces.push_back({true, t.file, 0, 0, 0, 0});
            frames += plan.track_sectors;
        } else if (end > t.start) {
            // A part frame at the end is dropped, which keeps the bytes written in step with the
            // position counted.
            const uint64_t whole = (end - t.start) / t.frame;
            pieces.push_back({false, t.file, t.start, t.start + whole * t.frame, t.frame, out_frame});
            frames += whole;
        }
        position += frames;
        if (t.frame == LARGEST_FRAME && image.left_out.empty()) image.left_out.push_back(track.track_files[t.file]);
    }
    if (track.kind == medium_kind::ccd)
        for (const std::string& path : track.files)
            if (path.size() > 4 && path.compare(path.size() - 4, 4, ".sub") == 0 && path_exists(path))
                image.left_out.push_back(path);
    return true;
}

}  // namespace

// Needs a valid data_track and an output name that ends in a four-character extension, which is
// cut off unchecked: "out/CG.cue" gives the folder "out/" and the stem "CG".
bool lay_out_cue_image(const disc_track& track, const image_plan& plan, const std::string& output, cue_image& image,
                       std::string& reason) {
    image = cue_image();
    const size_t cut = output.find_last_of(PATH_SEPARATORS);
    const std::string folder = cut == std::string::npos ? "" : output.substr(0, cut + 1);
    std::string stem = base_name(output);
    stem.resize(stem.size() - 4);  // ".cue"
    image.data_frame = frame_written(track.tracks[track.data_track].frame);
    if (track.kind == medium_kind::cue) return lay_out_from_sheet(track, plan, folder, stem, image, reason);
    return lay_out_from_tracks(track, plan, folder, stem, image, reason);
}

// Pieces go out strictly in order, since their place in the file is just what was put before them.
// unreadable_ is set here only when an original fails to open or read, not when the sink or the
// data track's writer fails.
bool cue_file_content::write(file_sink& sink) {
    std::vector<uint8_t> chunk;
    for (const file_piece& piece : file_.pieces) {
        if (piece.data_track) {
            if (!data_.write(sink)) return false;
            continue;
        }
        if (piece.to <= piece.from) continue;
        const std::string& path = track_.track_files[piece.file];
        input_file file;
        open_failure failure;
        if (!open_input_file(path, file, failure)) {
            unreadable_ = path;
            return false;
        }
        const bool cut = piece.in_frame != piece.out_frame;
        // A piece to be cut is read in whole frames, so that none straddles two chunks: 256 frames
        // of 2,448 bytes are 626,688. Pieces with equal frame sizes, 0 and 0 included, are copied
        // as plain bytes, 1 MiB at a time.
        const uint64_t step = cut ? uint64_t(CHUNK_FRAMES) * piece.in_frame : uint64_t(1) << 20;
        chunk.resize(size_t(step));
        bool good = true;
        for (uint64_t at = piece.from; good && at < piece.to;) {
            const uint64_t length = std::min(step, piece.to - at);
            if (!read_whole(file, at, chunk.data(), length)) {
                unreadable_ = path;
                good = false;
                break;
            }
            if (cut) {
                // Each frame's first bytes, the subchannel after them left out.
                const uint64_t frames = length / piece.in_frame;
                // Packed in place: frame 0 already lies right, and each later one moves down,
                // frame 1 from byte 2,448 to 2,352. Source and target overlap, hence memmove, and
                // the order must be ascending so that no frame is overwritten before it has moved.
                for (uint64_t f = 1; f < frames; ++f)
                    std::memmove(chunk.data() + f * piece.out_frame, chunk.data() + f * piece.in_frame, piece.out_frame);
                good = sink.put(chunk.data(), size_t(frames * piece.out_frame));
            } else {
                good = sink.put(chunk.data(), size_t(length));
            }
            at += length;
        }
        // Failures leave the loop rather than the function, so the file is closed on those paths
        // too.
        close_input_file(file);
        if (!good) return false;
    }
    return true;
}

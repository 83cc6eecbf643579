#include "disc/write/image_layout.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "disc/read/cue_sheet.h"
#include "disc/read/descriptor_file.h"
#include "disc/read/name_match.h"
#include "platform/input_file.h"
#include "platform/output_directory.h"

namespace {

std::string base_name(const std::string& path) {
    const size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// A new file's extension: the original's where it says what the file holds (a sheet
// names WAVE files too), in lower case; else ".bin". Nothing else of the original's
// names is ever carried over.
std::string extension_of(const std::string& path) {
    const std::string base = base_name(path);
    const size_t dot = base.rfind('.');
    if (dot == std::string::npos || dot == 0) return ".bin";
    std::string extension = base.substr(dot);
    for (char& c : extension) c = ascii_lower(c);
    for (const char* known : {".bin", ".wav", ".raw", ".img", ".iso", ".mp3", ".flac", ".ogg", ".ape"})
        if (extension == known) return extension;
    return ".bin";
}

std::string two_digits(unsigned n) {
    char text[8];
    std::snprintf(text, sizeof text, "%02u", n);
    return text;
}

// A new file's name: NEW's stem with ".bin", or with a file for each track, " (Track 2)"
// after it, as rippers name them (the number in two digits on a disc of ten tracks or
// more).
std::string file_name(const std::string& stem, bool several, unsigned track, size_t tracks, const std::string& extension) {
    if (!several) return stem + extension;
    return stem + " (Track " + (tracks >= 10 ? two_digits(track) : std::to_string(track)) + ")" + extension;
}

bool measure(const disc_track& track, std::vector<uint64_t>& lengths, layout_failure& failure) {
    for (const std::string& path : track.track_files) {
        medium_file file;
        open_failure opening;
        std::string refused;  // never: the original was read so
        if (!open_medium_bytes(path, file, opening, refused)) {
            failure.kind = layout_failure::unreadable;
            failure.file = path;
            failure.error = opening.error;
            return false;
        }
        lengths.push_back(file.length);
        close_input_file(file);
    }
    return true;
}

bool bad_index(layout_failure& failure, unsigned line, layout_failure::index_problem problem) {
    failure.kind = layout_failure::bad_index;
    failure.line = line;
    failure.index_kind = problem;
    return false;
}

// A sheet's INDEX positions: in each file they increase, from one track to the next and
// from INDEX 00 to INDEX 01, and lie inside the file; the track after the data track in
// its file begins after every sector of the data track's file system.
bool check_sheet_tracks(const disc_track& track, const std::vector<uint64_t>& lengths, uint64_t volume_sectors,
                        layout_failure& failure) {
    const std::vector<medium_track>& tracks = track.tracks;
    for (size_t k = 0; k < tracks.size(); ++k) {
        const medium_track& t = tracks[k];
        const uint64_t first = t.has_pregap_index ? t.pregap_index : t.start;
        const unsigned first_line = t.has_pregap_index ? t.pregap_line : t.index_line;
        if (t.has_pregap_index && t.pregap_index > t.start) return bad_index(failure, t.index_line, layout_failure::goes_back);
        if (t.start > lengths[t.file]) return bad_index(failure, t.index_line, layout_failure::past_its_file);
        if (k == 0 || tracks[k - 1].file != t.file) continue;
        if (first <= tracks[k - 1].start) return bad_index(failure, first_line, layout_failure::goes_back);
        if (k - 1 == track.data_track) {
            const medium_track& data = tracks[k - 1];
            if (first < data.start + volume_sectors * data.frame)
                return bad_index(failure, first_line, layout_failure::inside_the_data_track);
        }
    }
    return true;
}

// A CUE original: its files again, the data track's with the new track in place of the
// old one, and its sheet with the new names.
bool lay_out_from_sheet(const disc_track& track, const std::vector<uint64_t>& lengths, const std::string& folder,
                        const std::string& stem, image_layout& layout, layout_failure& failure) {
    const medium_track& data = track.tracks[track.data_track];
    const bool several = track.track_files.size() > 1;
    for (size_t f = 0; f < track.track_files.size(); ++f) {
        unsigned first = 0;
        for (const medium_track& t : track.tracks)
            if (t.file == f) {
                first = t.number;
                break;
            }
        layout_file out;
        out.path = folder + file_name(stem, several, first, track.tracks.size(),
                                      several ? extension_of(track.track_files[f]) : ".bin");
        const uint64_t length = lengths[f];
        if (f == data.file) {
            const uint64_t start = track.layout.start, after = start + layout.data_sectors * data.frame;
            out.pieces.push_back({false, f, 0, std::min(start, length), 0, 0});
            layout.data_file = layout.files.size();
            layout.data_piece = out.pieces.size();
            layout.data_at = std::min(start, length);
            out.pieces.push_back({true, f, 0, 0, 0, 0});
            if (after < length) out.pieces.push_back({false, f, after, length, 0, 0});
        } else {
            out.pieces.push_back({false, f, 0, length, 0, 0});
        }
        layout.files.push_back(out);
    }
    for (const medium_track& t : track.tracks) {
        const bool after = t.file == data.file && t.start > data.start;
        layout.places.push_back({t.file, t.start, after});
    }
    if (!read_descriptor_bytes(track.files[0], layout.original_sheet, failure.error)) {
        failure.kind = layout_failure::unreadable;
        failure.file = track.files[0];
        return false;
    }
    layout.own_sheet = true;
    layout.sheet_data_track = track.data_track;
    return true;
}

// The sheet's name for a data track by its frames: a raw frame's own header says MODE1
// or MODE2.
std::string data_mode_name(const disc_track& track, const medium_track& t, uint32_t frame) {
    if (frame == SECTOR) return "MODE1/2048";
    if (frame == MODE2_FRAME) return "MODE2/2336";
    if (t.frame == SECTOR) return "MODE1/2352";  // made raw here, as MODE1
    medium_file file;
    open_failure failure;
    std::string refused;
    uint8_t header[MODE1_DATA_AT] = {};
    if (open_medium_bytes(track.track_files[t.file], file, failure, refused)) {
        read_whole(file, t.start, header, sizeof header);
        close_input_file(file);
    }
    return header[MODE_AT] == 2 ? "MODE2/2352" : "MODE1/2352";
}

// Any other original: its tracks laid out again from their table. An ISO image's one
// track is made raw sectors of MODE1, as a sheet of 2,048-byte sectors is not one every
// reader takes.
bool lay_out_from_tracks(const disc_track& track, const std::vector<uint64_t>& lengths, const std::string& folder,
                         const std::string& stem, image_layout& layout) {
    const std::vector<medium_track>& tracks = track.tracks;
    bool several = false;
    for (const medium_track& t : tracks)
        several = several || frame_without_subchannel(t.frame) != frame_without_subchannel(tracks[0].frame);
    uint64_t position = 0;  // frames in the file being written
    for (size_t k = 0; k < tracks.size(); ++k) {
        const medium_track& t = tracks[k];
        const bool is_data = k == track.data_track;
        const uint32_t out_frame = is_data ? layout.data_frame : frame_without_subchannel(t.frame);
        if (layout.files.empty() || several) {
            layout.files.push_back({folder + file_name(stem, several, t.number, tracks.size(), ".bin"), {}});
            position = 0;
        }
        std::vector<file_piece>& pieces = layout.files.back().pieces;
        const uint64_t length = lengths[t.file];
        const uint64_t first = t.start - std::min(t.pregap, t.start);
        uint64_t end = t.end ? t.end : length;
        if (k + 1 < tracks.size() && tracks[k + 1].file == t.file)
            end = tracks[k + 1].start - std::min(tracks[k + 1].pregap, tracks[k + 1].start);
        end = std::min(end, length);
        made_track made;
        made.number = t.number;
        made.mode = t.audio ? std::string("AUDIO") : data_mode_name(track, t, out_frame);
        made.file = layout.files.size() - 1;
        // A data track of 2,048-byte sectors, made raw, keeps no pregap of such sectors.
        const bool made_raw = is_data && t.frame == SECTOR;
        made.pregap_frames = made_raw ? 0 : (t.start - first) / t.frame;
        made.position = position + made.pregap_frames;
        if (!made_raw) pieces.push_back({false, t.file, first, t.start, t.frame, frame_without_subchannel(t.frame)});
        uint64_t frames = made.pregap_frames;
        if (is_data) {
            layout.data_file = layout.files.size() - 1;
            layout.data_piece = pieces.size();
            layout.data_at = 0;
            for (const file_piece& before : pieces) layout.data_at += before.bytes();
            pieces.push_back({true, t.file, 0, 0, 0, 0});
            frames += layout.data_sectors;
            layout.made_data_track = layout.tracks.size();
        } else if (end > t.start) {
            const uint64_t whole = (end - t.start) / t.frame;
            pieces.push_back({false, t.file, t.start, t.start + whole * t.frame, t.frame, out_frame});
            frames += whole;
        }
        layout.tracks.push_back(made);
        layout.places.push_back({made.file, made.position * out_frame, false});
        position += frames;
        if (t.frame == SUBCHANNEL_FRAME && layout.left_out.empty()) layout.left_out.push_back(track.track_files[t.file]);
    }
    if (track.kind == medium_kind::ccd)
        for (const std::string& path : track.files)
            if (path.size() > 4 && path.compare(path.size() - 4, 4, ".sub") == 0 && path_exists(path))
                layout.left_out.push_back(path);
    return true;
}

}  // namespace

bool lay_out_image(const disc_track& track, image_form form, const std::string& output, uint64_t volume_sectors,
                   image_layout& layout, layout_failure& failure) {
    layout = image_layout();
    failure = layout_failure();
    layout.form = form;
    if (track.layout.first_sector != 0 || track.sessions > 1) {
        failure.kind = layout_failure::several_sessions;
        return false;
    }
    const medium_track& data = track.tracks[track.data_track];
    for (const medium_track& t : track.tracks)
        if (t.frame == 0) {
            failure.kind = layout_failure::frame_of_zero;
            failure.count = t.number;
            return false;
        }
    std::vector<uint64_t> lengths;
    if (!measure(track, lengths, failure)) return false;
    layout.data_sectors = track.layout.track_sectors ? track.layout.track_sectors : sectors_held(track);
    // An ISO image may end inside its last sector: its bytes are kept as they are.
    const uint64_t image_bytes = lengths[data.file] > track.layout.start ? lengths[data.file] - track.layout.start : 0;
    if (!track.layout.track_sectors && track.layout.frame == SECTOR && image_bytes % SECTOR) {
        layout.data_tail = uint32_t(image_bytes % SECTOR);
        ++layout.data_sectors;
    }
    if (form == image_form::iso) {
        if (track.tracks.size() > 1) {
            failure.kind = layout_failure::audio_to_iso;
            failure.count = track.tracks.size() - 1;
            return false;
        }
        layout.files.push_back({output, {{true, data.file, 0, 0, 0, 0}}});
        return true;
    }
    if (track.kind == medium_kind::cue && !check_sheet_tracks(track, lengths, volume_sectors, failure)) return false;
    const size_t cut = output.find_last_of(PATH_SEPARATORS);
    const std::string folder = cut == std::string::npos ? "" : output.substr(0, cut + 1);
    std::string stem = base_name(output);
    stem.resize(stem.size() - 4);  // ".cue"
    layout.sheet_path = output;
    // A sheet of the original's own keeps its data track's sectors; one made here holds
    // raw sectors, an ISO image's made so.
    layout.data_frame = data.frame == SECTOR && track.kind != medium_kind::cue ? RAW_FRAME
                                                                                : frame_without_subchannel(data.frame);
    const bool made = track.kind == medium_kind::cue ? lay_out_from_sheet(track, lengths, folder, stem, layout, failure)
                                                     : lay_out_from_tracks(track, lengths, folder, stem, layout);
    if (!made) return false;
    if (!layout.own_sheet)
        for (size_t k = layout.made_data_track + 1; k < layout.places.size(); ++k)
            layout.places[k].follows_data = layout.places[k].file == layout.data_file;
    const std::vector<file_piece>& pieces = layout.files[layout.data_file].pieces;
    for (size_t p = layout.data_piece + 1; p < pieces.size(); ++p) layout.data_last = layout.data_last && pieces[p].bytes() == 0;
    std::set<std::string> names;
    for (const layout_file& f : layout.files)
        if (!names.insert(f.path).second) {
            failure.kind = layout_failure::same_name;
            failure.file = f.path;
            return false;
        }
    return true;
}

std::vector<std::string> image_files(const image_layout& layout) {
    std::vector<std::string> files;
    for (const layout_file& f : layout.files) files.push_back(f.path);
    if (!layout.sheet_path.empty()) files.push_back(layout.sheet_path);
    return files;
}

std::string sheet_text(const image_layout& layout, uint64_t sectors, const std::string& folder) {
    const uint64_t grown = sectors - std::min(sectors, layout.data_sectors);
    std::vector<std::string> names;
    for (const layout_file& f : layout.files) names.push_back(folder + base_name(f.path));
    if (layout.own_sheet) return rewrite_cue_sheet(layout.original_sheet, names, layout.sheet_data_track, grown);
    std::string sheet;
    size_t file = SIZE_MAX;
    for (size_t k = 0; k < layout.tracks.size(); ++k) {
        const made_track& t = layout.tracks[k];
        if (t.file != file) {
            file = t.file;
            sheet += "FILE \"" + names[file] + "\" BINARY\n";
        }
        const uint64_t shift = k > layout.made_data_track && t.file == layout.tracks[layout.made_data_track].file ? grown : 0;
        sheet += "  TRACK " + two_digits(t.number) + " " + t.mode + "\n";
        if (t.pregap_frames) sheet += "    INDEX 00 " + position_text(t.position - t.pregap_frames + shift) + "\n";
        sheet += "    INDEX 01 " + position_text(t.position + shift) + "\n";
    }
    return sheet;
}

// The archive inside a disc image or on a CD drive, read with positional reads of the
// image file or the device itself. No library parses the image: the tool reads only
// what it has recognised, by its content, not its name:
//   - an ISO 9660 image, or a drive's device: 2,048-byte sectors, the volume descriptor
//     at sector 16;
//   - a raw image of 2,352-byte sectors (a .bin on its own), MODE1 or MODE2, known by
//     the sync pattern and the volume descriptor of its sector 16;
//   - a CUE sheet, read for the image its first track lies in (cue_sheet.cpp);
//   - an MDS file (mds_image.cpp) or a CCD file (ccd_image.cpp), read for the MDF or IMG
//     image beside it;
//   - an NRG image, read for its first data track (nrg_image.cpp);
//   - a CD's CHD image, read as the BIN file of its tracks (chd_image.cpp).
// cdrdao TOC files are recognised and refused with a reason. Every file opened is
// checked to be a regular file or a block device first, without blocking.
#include "disc/read/disc_image.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "disc/read/ccd_image.h"
#include "disc/read/chd_image.h"
#include "disc/read/cue_sheet.h"
#include "disc/read/mds_image.h"
#include "disc/read/descriptor_file.h"
#include "disc/read/iso9660_root.h"
#include "disc/read/name_match.h"
#include "disc/read/nrg_image.h"
#include "platform/report.h"

namespace {

constexpr uint64_t DESCRIPTOR_SECTOR = 16;

// Whether the bytes at `offset` begin with `text`.
bool holds_at(const medium_file& file, uint64_t offset, const char* text) {
    uint8_t bytes[16];
    const size_t length = std::strlen(text);
    return read_whole(file, offset, bytes, length) && std::memcmp(bytes, text, length) == 0;
}

// A volume descriptor ("CD001" after its type byte) in sector 16 of the layout.
bool has_volume_descriptor(const medium_file& file, const disc_layout& layout) {
    return holds_at(file, layout.start + DESCRIPTOR_SECTOR * layout.frame + layout.data_offset + 1, "CD001");
}

// Where a raw frame's data begins, by the mode in its header: after the sync pattern
// and the header (MODE1), and the subheader (MODE2). False when sector 16 of the layout
// is no raw data sector.
bool raw_data_offset(const medium_file& file, disc_layout& layout) {
    uint8_t head[MODE1_DATA_AT];
    const uint64_t at = layout.start + DESCRIPTOR_SECTOR * layout.frame;
    if (!read_whole(file, at, head, sizeof head) || !is_data_frame(head)) return false;
    layout.data_offset = data_offset_of_frame(head);
    return true;
}

// Where a raw image's data track may begin at the latest: after a pregap of a few
// seconds (ripping tools keep the usual 150 frames, two seconds).
constexpr uint64_t LONGEST_PREGAP = 75 * 10;

// The first frame at or after `from` whose first bytes are the sync pattern, looked for
// up to LONGEST_PREGAP frames in; false when there is none.
bool find_sync(const medium_file& file, uint64_t from, uint64_t& frame) {
    uint8_t head[SYNC_LENGTH];
    for (uint64_t k = from; k <= LONGEST_PREGAP; ++k) {
        const int64_t got = read_at(file, k * RAW_FRAME, head, sizeof head, nullptr);
        if (got != int64_t(sizeof head)) return false;
        if (std::memcmp(head, SYNC_PATTERN, SYNC_LENGTH) == 0) {
            frame = k;
            return true;
        }
    }
    return false;
}

// The layout of an image that holds its sectors by itself: an ISO image or a drive, or
// a raw image whose sector 16 is a MODE1 or MODE2 data sector, its data track from the
// start of the file or after a pregap, found by the sync pattern of its first frame.
bool sector_layout(const medium_file& file, disc_layout& layout) {
    layout = disc_layout();
    if (has_volume_descriptor(file, layout)) return true;
    layout.frame = RAW_FRAME;
    if (raw_data_offset(file, layout) && has_volume_descriptor(file, layout)) return true;
    uint64_t first = 0;
    for (uint64_t from = 0; find_sync(file, from, first); from = first + 1) {
        layout.start = first * RAW_FRAME;
        if (raw_data_offset(file, layout) && has_volume_descriptor(file, layout)) return true;
    }
    layout = disc_layout();
    return false;
}

// Formats the tool refuses, known by their own marks: a cdrdao TOC file is text that
// names its image in a DATAFILE or FILE line.
std::string refused_format(const medium_file& file, const std::string& path) {
    (void)path;
    char text[4096];
    const int64_t got = read_at(file, 0, reinterpret_cast<uint8_t*>(text), sizeof text - 1, nullptr);
    if (got <= 0 || std::memchr(text, '\0', size_t(got))) return "";
    text[got] = '\0';
    const char* first = text + std::strspn(text, " \t\r\n");
    for (const char* session : {"CD_ROM_XA", "CD_ROM", "CD_DA", "CD_I"})
        if (std::strncmp(first, session, std::strlen(session)) == 0 && std::strstr(text, "TRACK "))
            return "cdrdao TOC files are not read; name the image file it describes instead";
    return "";
}

// Opens a file of the medium (the image, or the file a sheet names) when it is a
// regular file or a block device; false, with `reason` set, otherwise.
bool open_medium_file(const std::string& path, input_file& file, std::string& reason) {
    open_failure failure;
    if (open_input_file(path, file, failure)) return true;
    reason = failure.kind.empty() ? system_error_text(failure.error) : failure.kind;
    return false;
}

constexpr const char* UNRECOGNISED = "no ISO 9660 file system";
// An image of a format of its own (NRG, CHD) whose data track holds none.
constexpr const char* UNRECOGNISED_TRACK = "its data track holds no ISO 9660 file system";

// A track that a descriptor file or a track table gives: its raw frames' data where
// their own headers say (a sheet may call a MODE1 track MODE2 or the other way round),
// and a volume descriptor at its sector 16. `image` names the file in the reason when it
// is another than the one named (a sheet's BIN file).
bool track_layout_holds_a_disc(const medium_file& file, disc_layout& layout, const std::string& image,
                               std::string& reason) {
    if (frame_is_raw(layout.frame)) raw_data_offset(file, layout);
    if (frames_readable(layout.frame, layout.data_offset) && has_volume_descriptor(file, layout)) return true;
    reason = image.empty() ? UNRECOGNISED_TRACK : printable_name(image) + ": " + UNRECOGNISED;
    return false;
}

// An MDF image named by itself, read through the MDS file of its name beside it when that
// describes this very image: true, with the MDS file among the medium's files.
bool read_through_its_mds(const input_file& image, const std::string& path, disc_description& described,
                          std::string& reason) {
    if (path.size() < 4 || !equal_ignoring_case(path.substr(path.size() - 4), ".mdf")) return false;
    const std::string mds = sibling_with_extension(path, ".mds");
    input_file file;
    std::string unused;
    if (!path_exists(mds) || !open_medium_file(mds, file, unused)) return false;
    disc_description through;
    const bool read = read_mds_descriptor(file, mds, through, reason);
    close_input_file(file);
    if (!read || !is_same_file(image, through.image)) return false;
    described = through;
    described.files.insert(described.files.begin(), mds);
    return true;
}

// A data track followed by another in its file ends where that one's pregap begins; so
// does one whose table gives its end (an NRG image's, whose chunks follow the tracks).
void end_data_track_at_the_next(disc_track& track) {
    if (track.layout.track_sectors != 0 || track.data_track >= track.tracks.size()) return;
    const medium_track& data = track.tracks[track.data_track];
    if (data.frame == 0) return;
    uint64_t end = data.end;
    if (track.data_track + 1 < track.tracks.size() && track.tracks[track.data_track + 1].file == data.file) {
        const medium_track& next = track.tracks[track.data_track + 1];
        end = next.start - std::min(next.pregap, next.start);
    }
    if (end > data.start) track.layout.track_sectors = (end - data.start) / data.frame;
}

// An NRG image's first data track: true when the file is one, with `reason` empty when
// its track holds a disc.
bool read_nrg(disc_track& track, const std::string& path, std::string& reason) {
    disc_description table;
    switch (read_nrg_layout(track.image_file, table, reason)) {
    case nrg_reading::found:
        table.kind = medium_kind::nrg;
        table.image = path;
        table.files = {path};
        table.track_files = {path};
        static_cast<disc_description&>(track) = table;
        end_data_track_at_the_next(track);
        if (track_layout_holds_a_disc(track.image_file, track.layout, "", reason)) reason.clear();
        return true;
    case nrg_reading::refused: return true;
    case nrg_reading::not_nrg: break;
    }
    return false;
}

// A CHD image: its tracks, as a sheet of one BIN file has them, the BIN file the one
// the CHD reads as. True when the file is one, with `reason` empty when its data track
// holds a disc.
bool read_chd(disc_track& track, const std::string& path, std::string& reason) {
    if (!is_chd(track.image_file)) return false;
    if (!read_as_chd(track.image_file, reason)) return true;
    disc_description d;
    d.kind = medium_kind::chd;
    d.image = path;
    d.files = {path};
    d.track_files = {path};
    bool found = false;
    uint64_t frames_before = 0;
    for (const chd_track& t : track.image_file.chd->tracks()) {
        medium_track m;
        m.number = t.number;
        m.audio = t.audio;
        m.frame = t.sector_bytes;
        m.pregap = t.pregap_frames * t.sector_bytes;
        m.start = t.bin_offset + m.pregap;
        m.end = t.bin_offset + t.frames * t.sector_bytes;
        if (!t.audio && !found) {
            found = true;
            d.data_track = d.tracks.size();
            d.layout.start = m.start;
            d.layout.frame = t.sector_bytes;
            d.layout.data_offset = t.sector_bytes == MODE2_FRAME ? MODE2_FRAME_DATA_AT : 0;
            d.layout.first_sector = frames_before + t.pregap_frames;
            d.layout.track_sectors = t.frames - t.pregap_frames;
        }
        frames_before += t.frames;
        d.tracks.push_back(m);
    }
    static_cast<disc_description&>(track) = d;
    if (!found) {
        reason = "the CHD holds no data track";
        return true;
    }
    if (track_layout_holds_a_disc(track.image_file, track.layout, "", reason)) reason.clear();
    return true;
}

// Opens the medium and finds its sectors; false, with `reason` set, when it holds none
// that the tool reads (UNRECOGNISED when it is of no format the tool knows).
bool open_medium(const std::string& path, disc_track& track, std::string& reason) {
    if (!open_medium_file(path, track.image_file, reason)) return false;
    // A drive without a disc, or an image the system cannot read, says so at once.
    uint8_t probe[1];
    unsigned long error = 0;
    if (read_at(track.image_file, 0, probe, 1, &error) < 0) {
        reason = std::string("cannot be read (") + system_error_text(error) + ")";
        return false;
    }
    if (read_chd(track, path, reason)) return reason.empty();
    // An NRG image's track table says where its tracks lie, even when its data track
    // begins the file as a raw image's would; a file of a descriptor's size is read for
    // one first (below), so that a sheet's last words are never taken for a footer.
    const bool small = track.image_file.length <= LONGEST_DESCRIPTOR;
    if (!small && read_nrg(track, path, reason) && reason.empty()) return true;
    reason.clear();
    static_cast<disc_description&>(track) = disc_description();
    track.files = {path};
    track.image = path;
    if (sector_layout(track.image_file, track.layout)) {
        // An image of one track: its pregap, if any, before it in the file.
        track.track_files = {path};
        medium_track only;
        only.frame = track.layout.frame;
        only.start = only.pregap = track.layout.start;
        track.tracks = {only};
        return true;
    }
    if (const std::string refused = refused_format(track.image_file, path); !refused.empty()) {
        reason = refused;
        return false;
    }
    if (!small && read_nrg(track, path, reason)) return reason.empty();
    // The descriptor files: each names the image beside it that holds the track. An MDF
    // named by itself is read through the MDS beside it, which says where its track lies.
    disc_description described;
    bool found = read_through_its_mds(track.image_file, path, described, reason);
    if (found) described.kind = medium_kind::mds;
    const struct {
        decltype(&read_cue_sheet) read;
        medium_kind kind;
    } readers[] = {{read_mds_descriptor, medium_kind::mds}, {read_ccd_descriptor, medium_kind::ccd},
                   {read_cue_sheet, medium_kind::cue}};
    for (const auto& reader : readers) {
        if (found || !reason.empty()) break;
        found = reader.read(track.image_file, path, described, reason);
        if (found) described.kind = reader.kind;
    }
    if (!found && reason.empty() && small && read_nrg(track, path, reason)) return reason.empty();
    if (!found) {
        if (reason.empty()) reason = UNRECOGNISED;
        return false;
    }
    described.files.insert(described.files.begin(), path);
    static_cast<disc_description&>(track) = described;
    end_data_track_at_the_next(track);
    close_input_file(track.image_file);
    if (!open_medium_file(described.image, track.image_file, reason)) {
        reason = printable_name(described.image) + ": " + reason;
        return false;
    }
    return track_layout_holds_a_disc(track.image_file, track.layout, described.image, reason);
}

// A sheet whose data track ends before the archive on it does (left as it was when the
// track grew in its BIN file): the archive is read by its file system all the same, but
// a tool that splits the image by the sheet cuts it short.
void say_stale_track(const disc_file_source& disc, const std::string& image, const std::string& name) {
    const disc_layout& layout = disc.track.layout;
    if (layout.track_sectors == 0 || disc.last_sector() < layout.first_sector + layout.track_sectors) return;
    report("%s: the sheet's data track ends after sector %llu, before the end of %s (sector %llu); a tool that splits "
           "the image by the sheet (bchunk, say) would cut it short\n",
           image.c_str(), static_cast<unsigned long long>(layout.first_sector + layout.track_sectors - 1),
           name.c_str(), static_cast<unsigned long long>(disc.last_sector()));
}

}  // namespace

disc_open read_disc_archive(const std::string& image, const std::string& name, disc_file_source& disc,
                            std::string& reason) {
    disc.close();
    reason.clear();
    if (!open_medium(image, disc.track, reason)) {
        disc.close();
        return reason == UNRECOGNISED ? disc_open::unrecognised : disc_open::failed;
    }
    bool found = find_in_root(disc, name, image, reason);
    // A later session's file system gives sectors by the whole disc's numbers, as the
    // sheet's layout reckons them; one made for its own track alone gives them from 0.
    if (!found && disc.track.layout.first_sector != 0) {
        std::string other_reason;
        disc.track.layout.first_sector = 0;
        found = find_in_root(disc, name, image, other_reason);
    }
    if (!found) {
        disc.close();
        return disc_open::failed;
    }
    return disc_open::opened;
}

disc_open open_disc_archive(const std::string& image, const std::string& name, disc_file_source& disc) {
    std::string reason;
    const disc_open opened = read_disc_archive(image, name, disc, reason);
    if (opened == disc_open::failed) report("%s: %s\n", image.c_str(), reason.c_str());
    if (opened == disc_open::opened) say_stale_track(disc, image, name);
    return opened;
}

void say_unrecognised(const std::string& image) {
    report("%s: %s\n", image.c_str(), UNRECOGNISED);
}

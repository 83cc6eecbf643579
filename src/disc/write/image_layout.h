// A new disc image's files, laid out once from the original's tracks: which bytes of
// the original's files go into each new file, where the data track goes, and the sheet
// that describes them. An ISO image is the data track's sectors alone. A CUE sheet
// keeps a CUE original's lines, each FILE line naming the new file, and the tracks
// after the data track in its file moved on by as many frames as it grew; any other
// original (an ISO or BIN image, MDS, CCD, NRG) gets a sheet of its tracks, in one BIN
// when their sectors are all of one size, else in a BIN for each. Sectors that carry 96
// bytes of subchannel after them (an MDF's) are written without it. The new files are
// named from NEW's own stem alone: NEW.bin, or NEW (Track 2).bin for each track's file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "disc/read/sectors.h"

enum class image_form { iso, cue };

// A run of a new file: bytes [from, to) of the original's file `file`, each frame of
// `in_frame` bytes cut to its first `out_frame`; or the data track.
struct file_piece {
    bool data_track = false;
    size_t file = 0;
    uint64_t from = 0, to = 0;
    uint32_t in_frame = 0, out_frame = 0;
    uint64_t bytes() const { return in_frame == out_frame ? to - from : (to - from) / in_frame * out_frame; }
};

struct layout_file {
    std::string path;  // beside NEW
    std::vector<file_piece> pieces;
};

// A track of a sheet the layout makes itself: its number, its mode's name, its file,
// and its INDEX positions in that file with the data track as the original has it.
struct made_track {
    unsigned number = 0;
    std::string mode;
    size_t file = 0;
    uint64_t pregap_frames = 0, position = 0;  // INDEX 01 at `position`, INDEX 00 that many frames before
};

// Where a track of the original lies in the new image: its file, its INDEX 01's byte there
// with the data track as the original has it, and whether it moves on as that grows.
struct track_place {
    size_t file = 0;
    uint64_t at = 0;
    bool follows_data = false;
};

struct image_layout {
    image_form form = image_form::iso;
    std::string sheet_path;           // NEW.cue; empty for an ISO image
    std::vector<layout_file> files;   // NEW.iso, or the sheet's files
    uint32_t data_frame = SECTOR;     // the new data track's bytes a sector
    int data_mode = 1;                // its sectors' mode where it makes them: 1, or 2 (form 1)
    size_t data_file = 0, data_piece = 0;
    uint64_t data_sectors = 0;        // the original data track's sectors
    uint32_t data_tail = 0;           // the bytes of its last sector when the image ends inside it
    uint64_t data_at = 0;             // its first sector's byte in its new file
    bool data_last = true;            // nothing follows it in its file
    std::vector<std::string> left_out;  // the original's files of subchannel data not carried over
    // The sheet: a CUE original's own text, rewritten; else the tracks made.
    bool own_sheet = false;
    std::vector<uint8_t> original_sheet;
    size_t sheet_data_track = 0;      // the data track's place among the sheet's tracks
    std::vector<made_track> tracks;
    size_t made_data_track = 0;
    std::vector<track_place> places;  // each of the original's tracks
};

// Why an image cannot be laid out, with what the program words.
struct layout_failure {
    enum kind_of {
        none,
        unreadable,        // `file` cannot be opened or measured: `error`
        several_sessions,  // tivoka-pack rebuilds a disc of one session
        audio_to_iso,      // `count` other tracks an ISO image cannot hold
        same_name,         // two of the new files would be `file`
        bad_index,         // a sheet's line `line`: `index_kind`
        frame_of_zero,     // track `count` has sectors of no bytes
    } kind = none;
    std::string file;
    unsigned long error = 0;
    uint64_t count = 0;
    unsigned line = 0;
    enum index_problem { goes_back, past_its_file, inside_the_data_track } index_kind = goes_back;
};

// The layout of the new image `output` (NEW.iso or NEW.cue) of the original `track`:
// false, with `failure`, when the original's files cannot be measured, its sheet is
// not one a new sheet can keep, or its tracks cannot go into that form.
// A track after the data track in its file must begin past `volume_sectors`, the data
// track's file system.
bool lay_out_image(const disc_track& track, image_form form, const std::string& output, uint64_t volume_sectors,
                   image_layout& layout, layout_failure& failure);

// Every file the image is made of: its files, then the sheet.
std::vector<std::string> image_files(const image_layout& layout);

// The sheet's text for a data track of `sectors` sectors (the tracks after it in its
// file moved on by as many as it grew), each file named with `folder` before it (a
// folder beside the sheet, "name/", or none).
std::string sheet_text(const image_layout& layout, uint64_t sectors, const std::string& folder = "");

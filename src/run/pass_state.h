// What the pass over every entry carries: the settings it was asked for (read only once
// made), the buffers that carry residue from entry to entry, what the writers keep from
// file to file, and what the current entry produced; and the steps it makes of each
// entry.
//
// The pass reads the archive once, through its walk, and makes of each entry a row of
// steps (its countdown, the lines said of it, each file with its picture, its end),
// which are carried out in order: at once on one core; on several (-j N), once each
// picture's file is encoded on another core, in the same order, so that everything said
// and written is what one core says and writes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "archive/buffers.h"
#include "archive/entry_note.h"
#include "archive/walk.h"
#include "bitmap/apng_file.h"
#include "gallery/gallery.h"
#include "bitmap/output_name.h"
#include "bitmap/png_file.h"
#include "byte_source.h"
#include "entry_kind.h"
#include "platform/output_file.h"
#include "run/frame_hash.h"
#include "zeroed_buffer.h"

class png_pipeline;

struct pass_settings {
    output_naming naming;   // where the files go, and whether they are PNG files
    bool listing = false;   // write nothing: each entry's line goes to the listing
    bool frames = false;    // the other frames of sheets and portraits too
    bool gallery = false;   // index.html with every picture written
    bool quiet = false;     // no countdown and no completion line
    bool animate = false;   // each sheet's and portrait's frames as an animated PNG too
    unsigned delay_ms = 150;
    unsigned jobs = 1;      // the cores PNG files are encoded on
};

// One thing the pass does for an entry, in the order it does it.
enum class step_kind {
    countdown,     // the entry's countdown line
    decoded,       // the entry is decoded: its kind and status
    problem,       // `note` is said of it, and its file written all the same
    picture,       // its picture, or frame `frame`, written as a file
    animation,     // its animation's file, `bytes`
    skipped,       // its file is not written, for `note`
    end_of_entry,  // what it counts for, and its listing's line
};

struct pass_step {
    step_kind kind = step_kind::countdown;
    int n = 0;
    entry_kind entry = entry_kind::none;
    entry_status status = entry_status::no_picture;
    entry_note note;
    int frame = 0;
    picture image;            // picture: what its file shows
    const char* create_error = nullptr;  // picture, animation: the line for a file not made
    const uint8_t* bytes = nullptr;      // the file, once encoded (animation: as built)
    uint64_t length = 0;
    uint32_t animation_frames = 0;
    bool encoded = false;     // picture: `bytes` hold its file (length 0: it did not fit)
    bool indexed = false;     // end_of_entry: where its record lies, for the listing
    index_entry location = {0, 0};
};

// What one entry produced, as the listing shows it.
struct entry_report {
    entry_kind kind = entry_kind::none;
    entry_status status = entry_status::no_picture;
    bool written = false;  // its file was written (or would be, when listing)
    std::string note;      // what was said of it
    int pictures_before = 0;  // the pictures written before it
};

// What the writers keep from file to file, allocated once before the pass.
struct output_state {
    std::string name;  // the file being written; its room reserved once
    std::string bare_name;
    publisher publishing;
    zeroed_buffer file;  // the file, built whole before it is published
    png_encoder png;
    zeroed_buffer frame_canvas;  // each other frame is drawn here
    zeroed_buffer previous_frame;  // with --animate: the frame before, which the next one differs from
    apng_writer animation;
    frame_hashes seen;  // the pictures written for the current entry
    gallery shown;
};

// Entries in a row not written for the same reason are said in one line: the run of
// them waiting to be said, and what the pass has said and written, for its summary.
struct pass_tally {
    int pending_first = -1, pending_last = -1;
    entry_note pending, pending_last_note;  // said of the first entry of the run, and of its last
    bool had_problem = false;  // a line was said on standard error
    int pictures_written = 0, frames_written = 0, animations_written = 0, entries_not_written = 0;
};

struct pass_state {
    pass_state();
    ~pass_state();  // where the pipeline's type is whole
    pass_state(const pass_state&) = delete;
    pass_state& operator=(const pass_state&) = delete;

    pass_settings settings;
    archive_buffers buffers;
    output_state output;
    byte_source* archive = nullptr;
    std::string archive_path;  // as the user's drive form names it, for the messages
    std::unique_ptr<archive_walk> walk;
    entry_report report;
    pass_tally tally;
    std::unique_ptr<png_pipeline> pipeline;  // with PNG files on several cores
    bool entry_failed = false;  // an entry could not be read: the run ends with status 1
    bool stopped = false;       // a file could not be written: the pass ends
};


// The words of what the pass and tivoka-pack say of an entry: every reason worded once,
// for one entry and for several in a row. The lines on standard error, the listing's
// notes, the gallery's list of entries not written and tivoka-pack's lines all take
// them from here; the program's name goes before each line through report().
#pragma once

#include <string>

#include "archive/entry_note.h"
#include "archive/record_encoding.h"
#include "byte_source.h"

// Said of one entry: "the archive ends before this entry's record (offset 100, archive
// 90 bytes)".
std::string note_text(const entry_note& note);
// Said of several entries in a row, from the first to the last: "the archive ends before
// their records (archive 90 bytes)"; of read errors of a disc, the sectors of the first
// and of the last.
std::string run_text(const entry_note& first, const entry_note& last);

// Why a read failed: the system's reason, or the sector of the disc.
std::string read_failure_text(const read_failure& failure);

// A disc image that ends before the archive on it does, said once: "the image ends after
// sector 1489, before the end of CG.KWZ (sector 2200)".
std::string image_cut_text(uint64_t image_sectors, uint64_t archive_last_sector);

// Why a picture cannot be a standard record: "its record would not fit the record
// buffer of 167168 bytes".
std::string record_fit_text(record_fit fit);

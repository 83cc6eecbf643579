// The words of what the pass and tivoka-pack say of an entry: every reason worded once,
// for one entry and for several in a row. The lines on standard error, the listing's
// notes, the gallery's list of entries not written and tivoka-pack's lines all take
// them from here; the program's name goes before each line through report().
#pragma once

#include <string>

#include "archive/entry_note.h"
#include "byte_source.h"

// Said of one entry: "the archive ends before this entry's record (offset 100, archive
// 90 bytes)".
std::string note_text(const entry_note& note);
// Said of several entries in a row, for which same_run() holds: "the archive ends before
// their records (archive 90 bytes)".
std::string run_text(const entry_note& note);

// Why a read failed: the system's reason, or the sector of the disc.
std::string read_failure_text(const read_failure& failure);

// What tivoka-pack is given: the pictures the arguments name, each picture's file, and
// the original archive.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "bitmap/picture_reader.h"
#include "disc/read/medium.h"

// The pictures refused, which a run that refuses counts in its summary.
using refused_pictures = std::set<std::string>;
// A picture refused: its line ("PATH: WHY"), and its count.
void refuse_picture(refused_pictures& refused, const std::string& path, const std::string& why);

struct given_picture {
    int entry;         // -1 for a name that is no entry's
    int frame;         // 0 for the entry's own picture, else its frame (as tivoka --frames names it)
    std::string path;  // as it was found: the argument, or the folder and the name
};

// The pictures the arguments name: files by their names, and in folders every file named
// as an entry's picture or frame (animations and the gallery's page are passed over, any
// other file named in one line), in entry and frame order. False, with a line for each,
// when a name is no entry's, a picture is given twice, or a folder holds none.
bool gather_pictures(const std::vector<std::string>& arguments, std::vector<given_picture>& out,
                     refused_pictures& refused);


// The original as tivoka opens its argument: a path names the medium, anything else a
// drive letter; false, with a line.
bool open_original(const std::string& argument, opened_archive& archive);
// Whether the archive is there whole and can be an original: false, with a line, when
// the disc image holds less of it than its file system says, or it is longer than an
// archive's offsets reach.
bool original_is_whole(const opened_archive& archive);

// "CGKWZ0AB": entry n as the messages name it; "CGKWZ2B4_01" its frame.
std::string entry_name(int n);
std::string picture_label(int n, int frame);

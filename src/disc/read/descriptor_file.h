// The descriptors of disc images (a CUE sheet, an MDS or a CCD file): small files read
// whole, and the image files they name or imply.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "disc/read/sectors.h"
#include "platform/input_file.h"

// No honest descriptor comes near this: a sheet of 99 tracks with CD-TEXT in several
// languages is a few tens of kilobytes.
constexpr uint64_t LONGEST_DESCRIPTOR = 512 * 1024;

// What a descriptor says of its disc: the image that holds the track the tool reads,
// where that track lies in it, and every file it names or implies, that image among
// them (the files the medium is made of).
struct described_track {
    std::string image;
    disc_layout layout;
    std::vector<std::string> files;
    // The disc's tracks, as disc_track has them.
    std::vector<std::string> track_files;
    std::vector<medium_track> tracks;
    size_t data_track = 0;
    unsigned sessions = 1;
};

// The file's first bytes, up to `length`: all of them in a shorter file, none when it
// cannot be read.
std::vector<uint8_t> head_of(const input_file& file, size_t length);
// The whole descriptor, `what` ("CUE sheet") naming it in the reason when it is longer
// than any descriptor or cannot be read.
bool read_descriptor(const input_file& file, const char* what, std::vector<uint8_t>& bytes, std::string& reason);

// The file `name` as a descriptor at `descriptor` names it: relative to the descriptor's
// directory (after any symbolic links to the descriptor), or as it stands when it is an
// absolute path of this system. Where there is no such file, the name as it is there
// ignoring case, then its base name beside the descriptor, as emulators read a sheet
// made elsewhere ("C:\rips\game.bin", "C:game.bin", "/home/someone/game.bin"), ignoring
// case too. When none is found, the name beside the descriptor, for the message: a path
// of another system or of another drive is never opened as it stands.
std::string file_beside(const std::string& descriptor, const std::string& name);

// The descriptor's own path with its extension replaced: "game.mds" and ".mdf" give
// "game.mdf", found beside it as file_beside finds it.
std::string sibling_with_extension(const std::string& descriptor, const std::string& extension);

// A name as the messages show it: valid UTF-8 as it is, every other byte (a name in a
// legacy encoding, a control character) as \xHH.
std::string printable_name(const std::string& name);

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


// The file's first bytes, up to `length`: all of them in a shorter file, none when it
// cannot be read.
std::vector<uint8_t> head_of(const input_file& file, size_t length);
// The whole descriptor, `what` ("CUE sheet") naming it in the reason when it is longer
// than any descriptor or cannot be read.
bool read_descriptor(const input_file& file, const char* what, std::vector<uint8_t>& bytes, std::string& reason);

// The whole descriptor at `path`, read again (a sheet to rewrite): false, with the
// system's `error`, when it cannot be opened or read, or is longer than any descriptor.
bool read_descriptor_bytes(const std::string& path, std::vector<uint8_t>& bytes, unsigned long& error);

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

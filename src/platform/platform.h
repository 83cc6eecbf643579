// Everything that depends on the operating system. Nothing else in the tool knows
// which system it runs on.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// Full path of the running executable as the system reports it (never argv[0]).
// Returns false when the system cannot tell.
bool executable_path(std::string& path);

// Opens a file named in drive form ("D:\CG.KWZ") for binary reading. On systems
// without drive letters the letter is mapped to a directory first. Returns nullptr
// when the drive or the file cannot be found or opened.
std::FILE* open_drive_file(const std::string& drive_path);

// Seeks from the start of the file to an unsigned 32-bit offset, even where long
// has only 32 bits.
bool seek_from_start(std::FILE* file, uint32_t offset);

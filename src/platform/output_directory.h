// The directory given with -o: made with its parents where missing, as unzip -d does.
#pragma once

#include <string>

// Makes `directory` and its parents where they are missing (each with mode 0777 under
// the umask), and returns it with a trailing separator in `with_separator`. False, with
// `problem` naming the part that failed and the reason, when it cannot be made or is
// not a directory.
bool make_output_directory(const std::string& directory, std::string& with_separator, std::string& problem);

// Whether files can be made in `directory`: 0, or the system's error (a folder of
// another user's, a disc mounted read-only).
unsigned long cannot_write_into(const std::string& directory);

// What the system's version provides: its separators (the first is the one added),
// whether a prefix of the path is a drive or the root, which is never made, and making
// one directory (0, or the system's error; an existing directory is no error).
extern const char* const PATH_SEPARATORS;
bool is_root_prefix(const std::string& part);
// Whether `path` names a file of this system without a directory to start from: "/..."
// on Linux, "C:\..." or "\\server\..." on Windows. A drive-relative "C:game.bin" is not.
bool is_absolute_path(const std::string& path);
unsigned long make_one_directory(const std::string& path);

// Windows's wide-character paths, as the long-path calls take them.
#pragma once

#include <string>

// The wide-character form of a path: an absolute path as "\\?\C:\..." or
// "\\?\UNC\server\...", which reaches past MAX_PATH; written into `out`, whose room is
// reserved once, so that no call allocates. Null when the path cannot be converted.
const wchar_t* wide_path(const std::string& path, std::wstring& out);
// The same as a string of its own; empty when it cannot be converted.
std::wstring wide_path(const std::string& path);

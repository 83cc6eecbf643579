// Windows's wide-character paths, as the long-path calls take them, and the UTF-8 that
// the programs carry every name and argument in.
#pragma once

#include <string>

// The wide-character form of a UTF-8 path. An absolute path, and any path too long for
// MAX_PATH, goes as "\\?\C:\..." or "\\?\UNC\server\..." (made whole first, its
// separators and dots resolved), which reaches past MAX_PATH; a short relative one as it
// is. Written into `out`; null when the path is not UTF-8.
const wchar_t* wide_path(const std::string& path, std::wstring& out);
// The same as a string of its own; empty when it cannot be converted.
std::wstring wide_path(const std::string& path);
// A UTF-8 text as wide characters, as it stands; false when it is not UTF-8.
bool wide_text(const std::string& text, std::wstring& out);
// A wide-character text (a name the system gives, an argument) as UTF-8.
std::string utf8_of(const wchar_t* text);

#include <windows.h>

#include "platform/output_directory.h"
#include "platform/wide_path_windows.h"

const char* const PATH_SEPARATORS = "\\/";

bool is_root_prefix(const std::string& part) {
    if (part.size() == 2 && part[1] == ':') return true;
    return part.find_first_not_of(PATH_SEPARATORS) == std::string::npos;
}

namespace {
bool is_separator(char c) { return c == '\\' || c == '/'; }
}  // namespace

// Windows says no write access by the publishing itself, which cleans up after it.
unsigned long cannot_write_into(const std::string&) { return 0; }

bool is_absolute_path(const std::string& path) {
    if (path.size() >= 3 && path[1] == ':' && is_separator(path[2])) return true;
    return path.size() >= 2 && is_separator(path[0]) && is_separator(path[1]);
}

unsigned long make_one_directory(const std::string& path) {
    const std::wstring wide = wide_path(path);
    if (CreateDirectoryW(wide.c_str(), nullptr)) return 0;
    const DWORD error = GetLastError();
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (error == ERROR_ALREADY_EXISTS && attributes != INVALID_FILE_ATTRIBUTES)
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? 0 : ERROR_DIRECTORY;
    return error;
}

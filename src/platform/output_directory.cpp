// The directory given with -o: made with its parents where missing, as unzip -d does.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/archive_reader.h"
#include "platform/platform.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace {

#ifdef _WIN32
constexpr const char* SEPARATORS = "\\/";

// 0 when the directory exists or was made, else the system's error.
unsigned long make_one(const std::string& path) {
    if (CreateDirectoryA(path.c_str(), nullptr)) return 0;
    const DWORD error = GetLastError();
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (error == ERROR_ALREADY_EXISTS && attributes != INVALID_FILE_ATTRIBUTES) {
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? 0 : ERROR_DIRECTORY;
    }
    return error;
}
#else
constexpr const char* SEPARATORS = "/";

unsigned long make_one(const std::string& path) {
    if (mkdir(path.c_str(), 0777) == 0) return 0;
    const int error = errno;
    struct stat info;
    if (error == EEXIST && stat(path.c_str(), &info) == 0) return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
    return unsigned(error);
}
#endif

// A prefix of the path that names a drive or the root, which is never made.
bool is_root(const std::string& part) {
#ifdef _WIN32
    if (part.size() == 2 && part[1] == ':') return true;
#endif
    return part.empty() || part.find_first_not_of(SEPARATORS) == std::string::npos;
}

}  // namespace

bool make_output_directory(const std::string& directory, std::string& with_separator) {
    // Each parent in turn, then the directory itself.
    for (size_t at = directory.find_first_of(SEPARATORS);; at = directory.find_first_of(SEPARATORS, at + 1)) {
        const std::string part = directory.substr(0, at);
        if (!is_root(part)) {
            if (const unsigned long error = make_one(part)) {
                std::fprintf(stderr, "tivoka: cannot make the output directory %s: %s\n", part.c_str(),
                             system_error_text(error));
                return false;
            }
        }
        if (at == std::string::npos) break;
    }
    with_separator = directory;
    const char last = with_separator.back();
#ifdef _WIN32
    if (last == ':') return true;  // "D:" is already a place to put names after
#endif
    if (std::strchr(SEPARATORS, last) == nullptr) with_separator += SEPARATORS[0];
    return true;
}

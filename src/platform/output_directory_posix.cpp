#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/output_directory.h"

const char* const PATH_SEPARATORS = "/";

bool is_root_prefix(const std::string& part) { return part.find_first_not_of('/') == std::string::npos; }

unsigned long cannot_write_into(const std::string& directory) {
    return access(directory.empty() ? "." : directory.c_str(), W_OK | X_OK) == 0 ? 0 : unsigned(errno);
}

bool is_absolute_path(const std::string& path) { return !path.empty() && path[0] == '/'; }

unsigned long make_one_directory(const std::string& path) {
    if (mkdir(path.c_str(), 0777) == 0) return 0;
    const int error = errno;
    struct stat info;
    if (error == EEXIST && stat(path.c_str(), &info) == 0) return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
    return unsigned(error);
}

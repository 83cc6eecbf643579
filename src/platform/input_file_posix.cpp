#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/input_file.h"

static_assert(sizeof(off_t) >= 8, "archive offsets need a 64-bit off_t");

namespace {

const char* kind_of(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode)) return "a character device";
    return "not a regular file";
}

}  // namespace

bool open_input_file(const std::string& path, input_file& file, open_failure& failure) {
    failure = open_failure();
    // Non-blocking, so that a FIFO does not hold the open until a writer comes.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat info;
    if (fd < 0) {
        failure.error = unsigned(errno);
        failure.missing = errno == ENOENT || errno == ENOTDIR;
        // A FIFO without a writer, or a device without its driver, refuses a
        // non-blocking open: say what it is.
        if (errno == ENXIO && stat(path.c_str(), &info) == 0) failure.kind = std::string("is ") + kind_of(info.st_mode);
        return false;
    }
    if (fstat(fd, &info) != 0 || !(S_ISREG(info.st_mode) || S_ISBLK(info.st_mode))) {
        failure.kind = std::string("is ") + kind_of(info.st_mode);
        close(fd);
        return false;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    file.handle = fd;
    if (S_ISREG(info.st_mode)) {
        file.length = uint64_t(info.st_size);
    } else {
        const off_t end = lseek(fd, 0, SEEK_END);
        file.length = end < 0 ? 0 : uint64_t(end);
    }
    return true;
}

int64_t read_at(const input_file& file, uint64_t offset, uint8_t* out, uint64_t length, unsigned long* error) {
    uint64_t done = 0;
    while (done < length) {
        const ssize_t got = pread(int(file.handle), out + done, size_t(length - done), off_t(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            if (error) *error = unsigned(errno);
            return -1;
        }
        if (got == 0) break;  // the end of the file
        done += uint64_t(got);
    }
    return int64_t(done);
}

void close_input_file(input_file& file) {
    if (file.is_open()) close(int(file.handle));
    file = input_file();
}

std::vector<std::string> regular_files_in(const std::string& directory,
                                          const std::function<bool(const std::string&)>& wanted) {
    std::vector<std::string> names;
    DIR* listing = opendir(directory.c_str());
    if (!listing) return names;
    while (const dirent* entry = readdir(listing)) {
        struct stat info;
        if (wanted(entry->d_name) && stat((directory + entry->d_name).c_str(), &info) == 0 && S_ISREG(info.st_mode)) names.push_back(entry->d_name);
    }
    closedir(listing);
    return names;
}

std::vector<std::string> folders_in(const std::string& directory) {
    std::vector<std::string> names;
    DIR* listing = opendir(directory.c_str());
    if (!listing) return names;
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        struct stat info;
        if (name != "." && name != ".." && stat((directory + name).c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            names.push_back(name);
    }
    closedir(listing);
    return names;
}

const char* system_error_text(unsigned long error) {
    return error == DAMAGED_DATA_ERROR ? DAMAGED_DATA_TEXT : std::strerror(int(error));
}

bool is_same_file(const input_file& file, const std::string& path) {
    struct stat open_file, named;
    return file.is_open() && fstat(int(file.handle), &open_file) == 0 && stat(path.c_str(), &named) == 0 &&
           open_file.st_dev == named.st_dev && open_file.st_ino == named.st_ino;
}

bool path_exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

unsigned long reach_error(const std::string& path, bool& missing) {
    struct stat info;
    missing = false;
    if (stat(path.c_str(), &info) == 0) return 0;
    missing = errno == ENOENT || errno == ENOTDIR;
    return unsigned(errno);
}

bool is_directory(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool is_regular_file(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string real_path(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

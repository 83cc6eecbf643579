// Preloaded into the tool (LD_PRELOAD) to make its archive unreadable in one place, as
// a scratch on a disc would: every read of a file named CG.KWZ (or the name that ends
// the paths in $TIVOKA_FAIL_READ_FILE, a disc image's) whose byte range meets the bytes
// from $TIVOKA_FAIL_READ_AT to $TIVOKA_FAIL_READ_TO (one byte without it) fails with
// EIO. Other files read as usual.
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool reads_the_scratch(int fd, size_t count, off_t offset) {
    const char* at = std::getenv("TIVOKA_FAIL_READ_AT");
    if (!at || count == 0) return false;
    const long long first = std::atoll(at);
    const char* to = std::getenv("TIVOKA_FAIL_READ_TO");
    const long long end = to ? std::atoll(to) : first + 1;
    if (end <= offset || first >= offset + static_cast<long long>(count)) return false;
    const char* given = std::getenv("TIVOKA_FAIL_READ_FILE");
    const char* name = given ? given : "/CG.KWZ";
    const size_t name_length = std::strlen(name);
    char link[64], path[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t length = readlink(link, path, sizeof path - 1);
    if (length < ssize_t(name_length)) return false;
    path[length] = '\0';
    return std::strcmp(path + length - name_length, name) == 0;
}

using read_at = ssize_t (*)(int, void*, size_t, off_t);

read_at next(const char* name) { return reinterpret_cast<read_at>(dlsym(RTLD_NEXT, name)); }

ssize_t read_unless_scratched(read_at real, int fd, void* buffer, size_t count, off_t offset) {
    if (reads_the_scratch(fd, count, offset)) {
        errno = EIO;
        return -1;
    }
    return real(fd, buffer, count, offset);
}

}  // namespace

extern "C" ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
    static read_at real = next("pread");
    return read_unless_scratched(real, fd, buffer, count, offset);
}

extern "C" ssize_t pread64(int fd, void* buffer, size_t count, off_t offset) {
    static read_at real = next("pread64");
    return read_unless_scratched(real, fd, buffer, count, offset);
}

// The kernel's copy of a file's bytes, which never passes through pread.
extern "C" ssize_t copy_file_range(int fd_in, off_t* off_in, int fd_out, off_t* off_out, size_t count, unsigned flags) {
    using copy_range = ssize_t (*)(int, off_t*, int, off_t*, size_t, unsigned);
    static copy_range real = reinterpret_cast<copy_range>(dlsym(RTLD_NEXT, "copy_file_range"));
    if (off_in && reads_the_scratch(fd_in, count, *off_in)) {
        errno = EIO;
        return -1;
    }
    return real(fd_in, off_in, fd_out, off_out, count, flags);
}

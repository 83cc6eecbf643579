// The archive as a file of the local file system, read at offsets: one positional read
// per request, repeated only while the system hands over less than asked.
#include <cerrno>
#include <cstring>

#include "platform/archive_reader.h"
#include "platform/platform.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

archive_reader the_archive;

}  // namespace

#ifndef _WIN32
static_assert(sizeof(off_t) >= 8, "archive offsets need a 64-bit off_t");

const char* kind_of(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode)) return "a character device";
    return "not a regular file";
}

int open_regular_or_block(const std::string& path, uint64_t* length, int* error, std::string* kind) {
    *error = 0;
    kind->clear();
    // Non-blocking, so that a FIFO does not hold the open until a writer comes.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat info;
    if (fd < 0) {
        *error = errno;
        // A FIFO without a writer, or a device without its driver, refuses a
        // non-blocking open: say what it is.
        if (*error == ENXIO && stat(path.c_str(), &info) == 0) *kind = std::string("is ") + kind_of(info.st_mode);
        return -1;
    }
    if (fstat(fd, &info) != 0 || !(S_ISREG(info.st_mode) || S_ISBLK(info.st_mode))) {
        *kind = std::string("is ") + kind_of(info.st_mode);
        close(fd);
        return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (S_ISREG(info.st_mode)) {
        *length = uint64_t(info.st_size);
    } else {
        const off_t end = lseek(fd, 0, SEEK_END);
        *length = end < 0 ? 0 : uint64_t(end);
    }
    return fd;
}
#endif

archive_reader* open_checked_file(const std::string& path, bool* missing) {
    if (missing) *missing = false;
#ifdef _WIN32
    DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        std::fprintf(stderr, "tivoka: %s is a directory\n", path.c_str());
        return nullptr;
    }
    HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        if (missing && (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)) *missing = true;
        std::fprintf(stderr, "tivoka: %s cannot be opened (%s)\n", path.c_str(), system_error_text(error));
        return nullptr;
    }
    LARGE_INTEGER size = {};
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileSizeEx(handle, &size)) {
        CloseHandle(handle);
        std::fprintf(stderr, "tivoka: %s is not a regular file\n", path.c_str());
        return nullptr;
    }
    the_archive = archive_reader();
    the_archive.handle = handle;
    the_archive.length = uint64_t(size.QuadPart);
#else
    uint64_t length = 0;
    int error = 0;
    std::string kind;
    const int fd = open_regular_or_block(path, &length, &error, &kind);
    if (fd < 0) {
        if (!kind.empty())
            std::fprintf(stderr, "tivoka: %s %s\n", path.c_str(), kind.c_str());
        else if (missing && (error == ENOENT || error == ENOTDIR))
            *missing = true;  // the caller may look further
        else
            std::fprintf(stderr, "tivoka: %s cannot be opened (%s)\n", path.c_str(), system_error_text(error));
        return nullptr;
    }
    the_archive = archive_reader();
    the_archive.fd = fd;
    the_archive.length = length;
#endif
    the_archive.name = path;
    return &the_archive;
}

archive_reader* open_archive_file(const char* path) { return open_checked_file(path, nullptr); }

int64_t read_archive(archive_reader* archive, uint64_t offset, uint8_t* destination, uint32_t length) {
#ifndef _WIN32
    if (archive->disc) return read_disc_archive(archive, offset, destination, length);
#endif
    uint32_t done = 0;
    while (done < length) {
        const uint64_t at = offset + done;
#ifdef _WIN32
        OVERLAPPED position = {};
        position.Offset = DWORD(at);
        position.OffsetHigh = DWORD(at >> 32);
        DWORD got = 0;
        if (!ReadFile(archive->handle, destination + done, length - done, &got, &position)) {
            DWORD error = GetLastError();
            if (error == ERROR_HANDLE_EOF) break;
            set_read_error(archive, "%s", system_error_text(error));
            return -1;
        }
#else
        ssize_t got = pread(archive->fd, destination + done, length - done, off_t(at));
        if (got < 0) {
            if (errno == EINTR) continue;
            set_read_error(archive, "%s", system_error_text(errno));
            return -1;
        }
#endif
        if (got == 0) break;  // the end of the file
        done += uint32_t(got);
    }
    return done;
}

const char* archive_error_reason(const archive_reader* archive) { return archive->reason; }
uint64_t archive_length(const archive_reader* archive) { return archive->length; }
const char* archive_name(const archive_reader* archive) { return archive->name.c_str(); }

void close_archive(archive_reader* archive) {
#ifdef _WIN32
    CloseHandle(archive->handle);
#else
    if (archive->disc) close_disc_archive(archive);
    if (archive->fd >= 0) close(archive->fd);
#endif
    *archive = archive_reader();
}

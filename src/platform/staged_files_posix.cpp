#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include "platform/input_file.h"
#include "platform/interrupts_held_posix.h"
#include "platform/staged_files.h"

namespace staging {

const char SEPARATOR = '/';

namespace {

// The watched folder and its files, for the signal handlers.
watched_folder<std::string> watched;
volatile sig_atomic_t watching = 0;

class descriptor_sink final : public file_sink {
public:
    explicit descriptor_sink(int fd) : fd_(fd) {}
    bool put(const uint8_t* bytes, size_t length) override {
        while (length > 0) {
            const ssize_t put = ::write(fd_, bytes, length);
            if (put < 0) {
                if (errno == EINTR) continue;
                error = unsigned(errno);
                return false;
            }
            bytes += put;
            length -= size_t(put);
        }
        return true;
    }
    // In the kernel where it can (copy_file_range), else through the process.
    bool copy_from(const input_file& file, uint64_t offset, uint64_t length, unsigned long* read_error) override {
        off_t from = off_t(offset);
        uint64_t done = 0;
        while (done < length) {
            const ssize_t copied = copy_file_range(int(file.handle), &from, fd_, nullptr, size_t(length - done), 0);
            if (copied > 0) {
                done += uint64_t(copied);
                continue;
            }
            if (copied == 0) {
                *read_error = 0;  // the file ends first
                return false;
            }
            if (errno == EINTR) continue;
            if (done == 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP))
                return file_sink::copy_from(file, offset, length, read_error);
            if (errno == ENOSPC || errno == EFBIG || errno == EDQUOT) {
                error = unsigned(errno);
                return false;
            }
            *read_error = unsigned(errno);
            return false;
        }
        return true;
    }
    unsigned long error = 0;

private:
    int fd_;
};

unsigned long result_of(int returned) { return returned == 0 ? 0 : unsigned(errno); }

}  // namespace

unsigned long this_process() { return static_cast<unsigned long>(getpid()); }

bool process_runs(unsigned long process) { return kill(pid_t(process), 0) == 0 || errno == EPERM; }

std::vector<std::string> folders_in(const std::string& directory) {
    std::vector<std::string> names;
    DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
    if (!dir) return names;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat status;
        if (lstat((directory + name).c_str(), &status) == 0 && S_ISDIR(status.st_mode)) names.push_back(name);
    }
    closedir(dir);
    return names;
}

unsigned long make_private_folder(const std::string& path) { return result_of(mkdir(path.c_str(), 0700)); }
unsigned long remove_file(const std::string& path) { return result_of(unlink(path.c_str())); }
unsigned long remove_empty_folder(const std::string& path) { return result_of(rmdir(path.c_str())); }
unsigned long replace(const std::string& from, const std::string& to) { return result_of(rename(from.c_str(), to.c_str())); }
unsigned long hard_link(const std::string& from, const std::string& to) {
    return result_of(linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 0));
}
bool exists(const std::string& path) {
    struct stat status;
    return lstat(path.c_str(), &status) == 0;
}

unsigned long sync_to_disk(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return unsigned(errno);
    const unsigned long error = result_of(fsync(fd));
    close(fd);
    // A file system that keeps no folders' order on disk (tmpfs) has nothing to sync.
    return error == EINVAL ? 0 : error;
}

void start_writing_out(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    close(fd);
}

stage_result write_new_file(const std::string& path, file_content& content, unsigned long& error) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = unsigned(errno);
        return stage_result::create_failed;
    }
    descriptor_sink sink(fd);
    const bool made = content.write(sink);
    if (close(fd) != 0 && made) {
        error = unsigned(errno);
        return stage_result::write_failed;
    }
    if (made) return stage_result::written;
    error = sink.error;
    return sink.error ? stage_result::write_failed : stage_result::content_failed;
}

unsigned long write_at(const std::string& path, uint64_t offset, const uint8_t* bytes, size_t length) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return unsigned(errno);
    unsigned long error = 0;
    while (length > 0 && error == 0) {
        const ssize_t put = pwrite(fd, bytes, length, off_t(offset));
        if (put < 0) {
            if (errno != EINTR) error = unsigned(errno);
            continue;
        }
        bytes += put;
        offset += uint64_t(put);
        length -= size_t(put);
    }
    if (close(fd) != 0 && error == 0) error = unsigned(errno);
    return error;
}

void watch_folder(const std::string& folder) {
    interrupts_held held;
    watched.folder = folder;
    watched.paths.clear();
    watching = 1;
}
void watch_file(const std::string& path) {
    interrupts_held held;
    watched.paths.push_back(path);
}
void stop_watching() {
    interrupts_held held;
    watching = 0;
    watched.paths.clear();
    watched.folder.clear();
}

// For the signal handler of output_file_posix.cpp: the watched folder removed, with
// calls that are safe in a handler alone.
bool remove_watched_now() {
    if (!watching) return true;
    for (const std::string& path : watched.paths) unlink(path.c_str());
    rmdir(watched.folder.c_str());
    return true;
}

volatile sig_atomic_t publishing = 0, signal_held = 0;

void end_at_once() {
    for (;;) raise(SIGKILL);
}

void publishing_begins() {
    signal_held = 0;
    publishing = 1;
}
bool publishing_ends() {
    publishing = 0;
    return signal_held != 0;
}
bool signal_was_held() { return signal_held != 0; }
bool is_publishing() { return publishing != 0; }
bool hold_while_publishing() {
    if (!publishing) return false;
    signal_held = 1;
    return true;
}

}  // namespace staging

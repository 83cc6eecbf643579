// Preloaded into the tool (LD_PRELOAD) to tell figures of its process when it ends: the
// bytes it read from the kernel (rchar of /proc/self/io) go to the file named in
// $TIVOKA_READ_COUNT, the bytes it read from files named CG.KWZ alone (whatever else a
// runtime reads) to the file named in $TIVOKA_ARCHIVE_READ, its peak resident memory in
// KiB (VmHWM of /proc/self/status: the peak of its own image, not of the test process it
// was forked from) to the file named in $TIVOKA_PEAK_MEMORY.
#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

std::atomic<long long> archive_bytes{0};

bool is_the_archive(int fd) {
    char link[64], path[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, path, sizeof path - 1);
    return length >= 7 && std::memcmp(path + length - 7, "/CG.KWZ", 7) == 0;
}

using read_at = ssize_t (*)(int, void*, size_t, off_t);

ssize_t counted(read_at real, int fd, void* buffer, size_t count, off_t offset) {
    const ssize_t got = real(fd, buffer, count, offset);
    if (got > 0 && std::getenv("TIVOKA_ARCHIVE_READ") && is_the_archive(fd)) archive_bytes += got;
    return got;
}

// Copies the number after `key` in the file at `source` to the file the variable names.
void report(const char* variable, const char* source, const char* key) {
    const char* report = std::getenv(variable);
    if (!report) return;
    std::FILE* in = std::fopen(source, "r");
    if (!in) return;
    char line[128];
    long long value = -1;
    while (std::fgets(line, sizeof line, in))
        if (std::sscanf(line, key, &value) == 1) break;
    std::fclose(in);
    if (std::FILE* out = std::fopen(report, "w")) {
        std::fprintf(out, "%lld\n", value);
        std::fclose(out);
    }
}

__attribute__((destructor)) void report_figures() {
    report("TIVOKA_READ_COUNT", "/proc/self/io", "rchar: %lld");
    report("TIVOKA_PEAK_MEMORY", "/proc/self/status", "VmHWM: %lld kB");
    if (const char* archive = std::getenv("TIVOKA_ARCHIVE_READ"))
        if (std::FILE* out = std::fopen(archive, "w")) {
            std::fprintf(out, "%lld\n", archive_bytes.load());
            std::fclose(out);
        }
}

}  // namespace

extern "C" ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
    static read_at real = reinterpret_cast<read_at>(dlsym(RTLD_NEXT, "pread"));
    return counted(real, fd, buffer, count, offset);
}

extern "C" ssize_t pread64(int fd, void* buffer, size_t count, off_t offset) {
    static read_at real = reinterpret_cast<read_at>(dlsym(RTLD_NEXT, "pread64"));
    return counted(real, fd, buffer, count, offset);
}

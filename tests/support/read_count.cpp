// Preloaded into the tool (LD_PRELOAD) to tell how many bytes it read from the kernel:
// when the process ends, the rchar figure of /proc/self/io goes to the file named in
// $TIVOKA_READ_COUNT.
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

__attribute__((destructor)) void report_bytes_read() {
    const char* report = std::getenv("TIVOKA_READ_COUNT");
    if (!report) return;
    std::FILE* io = std::fopen("/proc/self/io", "r");
    if (!io) return;
    char line[128];
    unsigned long long read = 0;
    while (std::fgets(line, sizeof line, io))
        if (std::sscanf(line, "rchar: %llu", &read) == 1) break;
    std::fclose(io);
    if (std::FILE* out = std::fopen(report, "w")) {
        std::fprintf(out, "%llu\n", read);
        std::fclose(out);
    }
}

}  // namespace

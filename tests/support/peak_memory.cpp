// Preloaded into the tool (LD_PRELOAD) to tell its peak resident memory: when the process
// ends, the VmHWM figure of /proc/self/status (the peak of its own image, not of the
// test process it was forked from) goes to the file named in $TIVOKA_PEAK_MEMORY, in KiB.
#include <cstdio>
#include <cstdlib>

namespace {

__attribute__((destructor)) void report_peak_memory() {
    const char* report = std::getenv("TIVOKA_PEAK_MEMORY");
    if (!report) return;
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return;
    char line[128];
    long peak = -1;
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmHWM: %ld kB", &peak) == 1) break;
    std::fclose(status);
    if (std::FILE* out = std::fopen(report, "w")) {
        std::fprintf(out, "%ld\n", peak);
        std::fclose(out);
    }
}

}  // namespace

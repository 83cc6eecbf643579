// Preloaded into the tool (LD_PRELOAD) to tell figures of its process when it ends: the
// bytes it read from the kernel (rchar of /proc/self/io) go to the file named in
// $TIVOKA_READ_COUNT, its peak resident memory in KiB (VmHWM of /proc/self/status: the
// peak of its own image, not of the test process it was forked from) to the file named
// in $TIVOKA_PEAK_MEMORY.
#include <cstdio>
#include <cstdlib>

namespace {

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
}

}  // namespace

// The floor of the tool's work: read the archive once (in 1 MiB blocks into one buffer,
// the cheapest way to read every byte), then create each BMP file the tool wrote and
// write its bytes with a single write call. The files' bytes are loaded from the tool's
// output before the clock starts.
//
//   floor ARCHIVE REFERENCE_DIR OUTPUT_DIR    prints the seconds the work took
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: floor ARCHIVE REFERENCE_DIR OUTPUT_DIR\n");
        return 2;
    }
    struct file {
        std::string name;
        std::vector<char> bytes;
    };
    std::vector<file> files;
    for (const auto& entry : fs::directory_iterator(argv[2])) {
        std::ifstream in(entry.path(), std::ios::binary);
        files.push_back({entry.path().filename().string(), std::vector<char>(std::istreambuf_iterator<char>(in), {})});
    }
    const std::string out = std::string(argv[3]) + "/";

    auto start = std::chrono::steady_clock::now();
    int archive = open(argv[1], O_RDONLY);
    if (archive < 0) return 1;
    static char block[1 << 20];
    while (read(archive, block, sizeof block) > 0) {
    }
    close(archive);
    for (const file& f : files) {
        int fd = open((out + f.name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || write(fd, f.bytes.data(), f.bytes.size()) != ssize_t(f.bytes.size())) return 1;
        close(fd);
    }
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("%.6f\n", took.count());
    return 0;
}

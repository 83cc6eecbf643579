// The floor of the tool's work, as a whole process: read the archive once (in 1 MiB
// blocks, the cheapest way to read every byte), then publish each output file whole the
// cheapest way there is, an unnamed file in the output directory written with one call
// and linked under its name. The files get the sizes the tool's files have, taken from
// a list; their bytes are the archive's first mebibyte, since what they hold costs
// nothing.
//
//   floor ARCHIVE LIST OUTPUT_DIR    LIST: lines of "NAME SIZE"
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: floor ARCHIVE LIST OUTPUT_DIR\n");
        return 2;
    }
    struct file {
        std::string name;
        size_t size;
    };
    std::vector<file> files;
    if (std::FILE* list = std::fopen(argv[2], "r")) {
        char name[256];
        size_t size;
        while (std::fscanf(list, "%255s %zu", name, &size) == 2) files.push_back({name, size});
        std::fclose(list);
    }
    int archive = open(argv[1], O_RDONLY);
    if (archive < 0) return 1;
    static char first[1 << 20], block[1 << 20];
    if (read(archive, first, sizeof first) < 0) return 1;
    while (read(archive, block, sizeof block) > 0) {
    }
    close(archive);

    const std::string out = std::string(argv[3]) + "/";
    int directory = open(argv[3], O_RDONLY | O_DIRECTORY);
    for (const file& f : files) {
        if (f.size > sizeof first) return 1;
        int fd = openat(directory, ".", O_TMPFILE | O_WRONLY, 0666);
        if (fd < 0 || write(fd, first, f.size) != ssize_t(f.size)) return 1;
        char unnamed[32];
        std::snprintf(unnamed, sizeof unnamed, "/proc/self/fd/%d", fd);
        if (linkat(AT_FDCWD, unnamed, AT_FDCWD, (out + f.name).c_str(), AT_SYMLINK_FOLLOW) != 0) return 1;
        close(fd);
    }
    return 0;
}

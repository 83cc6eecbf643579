// Opening a file named in drive form, "D:\CG.KWZ".
//
// Windows opens the path as it stands. Elsewhere the drive letter (either case) maps
// to a directory: $TIVOKA_DRIVE_<LETTER> when set, else the drive link that a Wine
// prefix keeps for the letter, ${WINEPREFIX:-$HOME/.wine}/dosdevices/<letter>:.
// Discs mounted on Linux often show their names in lower case, so when no file has
// the exact name, the one whose name matches ignoring case is taken.
#include "platform/platform.h"

#ifndef _WIN32
#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#endif

#ifndef _WIN32
namespace {

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool same_ignoring_case(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    return i == a.size() && !b[i];
}

// The directory that stands for a drive letter, or empty when the letter maps to nothing.
std::string drive_root(char letter) {
    std::string variable = "TIVOKA_DRIVE_";
    variable += ascii_upper(letter);
    if (const char* root = std::getenv(variable.c_str()); root && *root) return root;

    std::string prefix;
    if (const char* wine_prefix = std::getenv("WINEPREFIX"); wine_prefix && *wine_prefix)
        prefix = wine_prefix;
    else if (const char* home = std::getenv("HOME"); home && *home)
        prefix = std::string(home) + "/.wine";
    else
        return "";
    std::string link = prefix + "/dosdevices/" + ascii_lower(letter) + ":";
    struct stat info;
    if (stat(link.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return "";
    return link;
}

// The entry of the directory whose name equals `name` ignoring case; of several, the
// first in byte order, so the choice never depends on the order of the listing.
std::string find_ignoring_case(const std::string& directory, const std::string& name) {
    std::string found;
    int matches = 0;
    if (DIR* listing = opendir(directory.c_str())) {
        while (const dirent* entry = readdir(listing)) {
            if (!same_ignoring_case(name, entry->d_name)) continue;
            ++matches;
            if (found.empty() || found.compare(entry->d_name) > 0) found = entry->d_name;
        }
        closedir(listing);
    }
    if (matches > 1)
        std::fprintf(stderr, "tivoka: %d files in %s match %s ignoring case; using %s\n", matches,
                     directory.c_str(), name.c_str(), found.c_str());
    return found;
}

}  // namespace
#endif

std::FILE* open_drive_file(const std::string& drive_path) {
#ifdef _WIN32
    return std::fopen(drive_path.c_str(), "rb");
#else
    if (drive_path.size() < 4 || !is_ascii_letter(drive_path[0]) || drive_path[1] != ':' ||
        drive_path[2] != '\\')
        return nullptr;
    std::string name = drive_path.substr(3);
    if (name.find_first_of("/\\") != std::string::npos) return nullptr;
    std::string root = drive_root(drive_path[0]);
    if (root.empty()) return nullptr;
    root += '/';

    if (std::FILE* file = std::fopen((root + name).c_str(), "rb")) return file;
    if (errno != ENOENT) return nullptr;
    std::string other = find_ignoring_case(root, name);
    if (other.empty()) return nullptr;
    return std::fopen((root + other).c_str(), "rb");
#endif
}

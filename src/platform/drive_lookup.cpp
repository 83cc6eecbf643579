// Opening the archive named in drive form, "D:\CG.KWZ".
//
// Windows opens the path as it stands. Elsewhere the drive letter (either case) maps to
// a directory, a disc image or a CD drive: $TIVOKA_DRIVE_<LETTER> when it is set and not
// empty, else what a Wine prefix keeps for the letter, ${WINEPREFIX:-$HOME/.wine}/
// dosdevices/<letter>: (a directory) or, when that does not exist, <letter>:: (the raw
// device or image). Discs mounted on Linux often show their names in lower case, so
// when no file has the exact name, the regular file whose name matches ignoring case is
// taken.
#include "platform/archive_reader.h"
#include "platform/platform.h"

#include <cstdio>

#ifndef _WIN32
#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/name_match.h"
#endif

#ifndef _WIN32
namespace {

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::string non_empty_env(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : "";
}

// What stands for a drive letter: a path, and whether it is to be read as a disc.
struct drive_root {
    std::string path;
    bool disc = false;
};

bool is_directory(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// Empty path: the letter maps to nothing.
drive_root root_of(char letter) {
    std::string variable = "TIVOKA_DRIVE_";
    variable += ascii_upper(letter);
    if (std::string root = non_empty_env(variable.c_str()); !root.empty()) {
        if (is_directory(root)) return {root, false};
        if (exists(root)) return {root, true};
        std::fprintf(stderr, "tivoka: %s: %s\n", root.c_str(), std::strerror(errno));
        return {};
    }
    std::string prefix = non_empty_env("WINEPREFIX");
    if (prefix.empty() && !non_empty_env("HOME").empty()) prefix = non_empty_env("HOME") + "/.wine";
    if (!prefix.empty()) {
        std::string link = prefix + "/dosdevices/" + ascii_lower(letter) + ":";
        if (is_directory(link)) return {link, false};
        if (exists(link + ":")) return {link + ":", true};
    }
    std::fprintf(stderr, "tivoka: drive %c is not mapped: set %s to a directory, disc image or CD drive\n",
                 ascii_upper(letter), variable.c_str());
    return {};
}

}  // namespace

// Of several names, the first in byte order, so the choice never depends on the
// listing's order.
std::string find_ignoring_case(const std::string& directory, const std::string& name) {
    name_match match(name);
    if (DIR* listing = opendir(directory.c_str())) {
        while (const dirent* entry = readdir(listing)) {
            struct stat info;
            if (!match.matches(entry->d_name)) continue;
            if (stat((directory + entry->d_name).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
            match.take(entry->d_name);
        }
        closedir(listing);
    }
    match.report(directory);
    return match.found();
}

#endif

archive_reader* open_drive_archive(const std::string& drive_path) {
    if (drive_path.empty()) {
        std::fprintf(stderr, "tivoka: the drive argument is empty\n");
        return nullptr;
    }
#ifdef _WIN32
    return open_checked_file(drive_path, nullptr);
#else
    if (drive_path.size() < 4 || !is_ascii_letter(drive_path[0]) || drive_path[1] != ':' || drive_path[2] != '\\') {
        std::fprintf(stderr, "tivoka: %c is not a drive letter\n", drive_path[0]);
        return nullptr;
    }
    std::string name = drive_path.substr(3);
    if (name.find_first_of("/\\") != std::string::npos) return nullptr;
    drive_root root = root_of(drive_path[0]);
    if (root.path.empty()) return nullptr;
    if (root.disc) return open_disc_archive(root.path, name);

    std::string directory = root.path + "/";
    bool missing = false;
    if (archive_reader* archive = open_checked_file(directory + name, &missing)) return archive;
    if (!missing) return nullptr;
    std::string other = find_ignoring_case(directory, name);
    if (other.empty()) {
        std::fprintf(stderr, "tivoka: no %s in %s\n", name.c_str(), root.path.c_str());
        return nullptr;
    }
    return open_checked_file(directory + other, nullptr);
#endif
}

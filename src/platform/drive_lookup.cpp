// Opening the archive named in drive form, "D:\CG.KWZ", or on the medium a path names.
//
// Windows opens the drive form as it stands. Elsewhere the drive letter (either case)
// maps to a directory, a disc image or a CD drive: $TIVOKA_DRIVE_<LETTER> when it is set
// and not empty, else what a Wine prefix keeps for the letter, ${WINEPREFIX:-$HOME/
// .wine}/dosdevices/<letter>: (a directory) or, when that does not exist, <letter>::
// (the raw device or image). A path names such a medium itself. Discs mounted on Linux
// often show their names in lower case, so when no file has the exact name, the regular
// file whose name matches ignoring case is taken.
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

constexpr const char* ARCHIVE_NAME = "CG.KWZ";

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::string non_empty_env(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : "";
}

// What stands for a drive letter: a path, and whether it is to be read as a disc, or
// is the archive itself.
struct drive_root {
    std::string path;
    bool disc = false;
    bool archive = false;
};

bool is_directory(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// Whether the regular file begins with the archive's magic.
bool is_an_archive(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    char magic[4] = {};
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    const bool read = std::fread(magic, 1, 4, file) == 4;
    std::fclose(file);
    return read && std::memcmp(magic, "SIFF", 4) == 0;
}

// A medium named by its path: a directory, the archive itself (a copy taken off the
// disc), or anything else that exists, read as a disc. Empty path, with a line, when
// nothing is there.
drive_root medium_at(const std::string& path) {
    if (is_directory(path)) return {path, false};
    if (is_an_archive(path)) return {path, false, true};
    if (exists(path)) return {path, true};
    std::fprintf(stderr, "tivoka: %s: %s\n", path.c_str(), std::strerror(errno));
    return {};
}

// Empty path: the letter maps to nothing (`mapped` false) or to nothing that exists.
drive_root root_of(char letter, bool& mapped) {
    mapped = true;
    std::string variable = "TIVOKA_DRIVE_";
    variable += ascii_upper(letter);
    if (std::string root = non_empty_env(variable.c_str()); !root.empty()) return medium_at(root);
    std::string prefix = non_empty_env("WINEPREFIX");
    if (prefix.empty() && !non_empty_env("HOME").empty()) prefix = non_empty_env("HOME") + "/.wine";
    if (!prefix.empty()) {
        std::string link = prefix + "/dosdevices/" + ascii_lower(letter) + ":";
        if (is_directory(link)) return {link, false};
        if (exists(link + ":")) return {link + ":", true};
    }
    std::fprintf(stderr, "tivoka: drive %c is not mapped: set %s to a directory, disc image or CD drive\n",
                 ascii_upper(letter), variable.c_str());
    mapped = false;
    return {};
}

archive_reader* open_on(const drive_root& root, const std::string& name) {
    if (root.archive) return open_checked_file(root.path, nullptr);
    if (root.disc) return open_disc_archive(root.path, name);
    std::string directory = root.path;
    if (directory.back() != '/') directory += '/';
    bool missing = false;
    if (archive_reader* archive = open_checked_file(directory + name, &missing)) return archive;
    if (!missing) return nullptr;
    std::string other = find_ignoring_case(directory, name);
    if (other.empty()) {
        std::fprintf(stderr, "tivoka: no %s in %s\n", name.c_str(), root.path.c_str());
        return nullptr;
    }
    return open_checked_file(directory + other, nullptr);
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

bool names_a_medium(const std::string& argument) {
#ifdef _WIN32
    (void)argument;
    return false;
#else
    return argument.find('/') != std::string::npos;
#endif
}

archive_reader* open_medium_archive(const std::string& path) {
#ifdef _WIN32
    (void)path;
    return nullptr;
#else
    drive_root root = medium_at(path);
    return root.path.empty() ? nullptr : open_on(root, ARCHIVE_NAME);
#endif
}

archive_reader* open_drive_archive(const std::string& drive_path, const std::string& argument) {
    if (drive_path.empty()) {
        std::fprintf(stderr, "tivoka: the drive argument is empty\n");
        return nullptr;
    }
#ifdef _WIN32
    (void)argument;
    return open_checked_file(drive_path, nullptr);
#else
    if (drive_path.size() < 4 || !is_ascii_letter(drive_path[0]) || drive_path[1] != ':' || drive_path[2] != '\\') {
        std::fprintf(stderr, "tivoka: %c is not a drive letter\n", drive_path[0]);
        return nullptr;
    }
    std::string name = drive_path.substr(3);
    if (name.find_first_of("/\\") != std::string::npos) return nullptr;
    bool mapped = true;
    drive_root root = root_of(drive_path[0], mapped);
    // "tivoka game.iso" means drive G; the user may have meant the file.
    if (!mapped && argument.size() > 1 && exists(argument))
        std::fprintf(stderr, "tivoka: to read %s in this directory, name it as a path: ./%s\n", argument.c_str(),
                     argument.c_str());
    if (root.path.empty()) return nullptr;
    return open_on(root, name);
#endif
}

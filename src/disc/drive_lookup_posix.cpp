// Opening the archive named in drive form, "D:\CG.KWZ", or on the medium a path names.
//
// The drive letter (either case) maps to a directory, a disc image or a CD drive:
// $TIVOKA_DRIVE_<LETTER> when it is set and not empty, else what a Wine prefix keeps
// for the letter, ${WINEPREFIX:-$HOME/.wine}/dosdevices/<letter>: (a directory) or,
// when that does not exist, <letter>:: (the raw device or image). A path names such a medium itself. Discs mounted on Linux
// often show their names in lower case, so when no file has the exact name, the regular
// file whose name matches ignoring case is taken.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "archive/container.h"
#include "disc/disc_image.h"
#include "disc/medium.h"
#include "disc/name_match.h"
#include "platform/input_file.h"

namespace {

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

// Whether the regular file begins with the archive's magic.
bool is_an_archive(const std::string& path) {
    input_file file;
    open_failure failure;
    if (!is_regular_file(path) || !open_input_file(path, file, failure)) return false;
    uint8_t magic[MAGIC_LENGTH];
    const int64_t got = read_at(file, 0, magic, sizeof magic, nullptr);
    close_input_file(file);
    return got > 0 && begins_with_magic(magic, uint64_t(got));
}

// A medium named by its path: a directory, the archive itself (a copy taken off the
// disc), or anything else that exists, read as a disc. Empty path, with a line, when
// nothing is there.
drive_root medium_at(const std::string& path) {
    if (is_directory(path)) return {path, false};
    if (is_an_archive(path)) return {path, false, true};
    if (path_exists(path)) return {path, true};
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
        if (path_exists(link + ":")) return {link + ":", true};
    }
    std::fprintf(stderr, "tivoka: drive %c is not mapped: set %s to a directory, disc image or CD drive\n",
                 ascii_upper(letter), variable.c_str());
    mapped = false;
    return {};
}

bool open_on(const drive_root& root, const std::string& name, opened_archive& archive) {
    if (root.archive) return open_archive_file(root.path, archive);
    if (root.disc) {
        switch (open_disc_archive(root.path, name, archive.disc)) {
        case disc_open::opened: archive.source = &archive.disc; return true;
        case disc_open::failed: return false;
        case disc_open::unrecognised: break;
        }
        // The archive named as itself is read as the archive, so that it is said to be no
        // archive whichever way it is named; any other file says it is neither.
        if (!is_regular_file(root.path)) {
            say_unrecognised(root.path);
            return false;
        }
        const size_t slash = root.path.find_last_of('/');
        if (equal_ignoring_case(root.path.substr(slash == std::string::npos ? 0 : slash + 1), name))
            return open_archive_file(root.path, archive);
        std::fprintf(stderr,
                     "tivoka: %s is neither a disc image (no ISO 9660 file system) nor an archive (it does not "
                     "begin with SIFF)\n",
                     root.path.c_str());
        return false;
    }
    std::string directory = root.path;
    if (directory.back() != '/') directory += '/';
    bool missing = false;
    if (open_archive_file(directory + name, archive, &missing)) return true;
    if (!missing) return false;
    std::string other = find_ignoring_case(directory, name);
    if (other.empty()) {
        std::fprintf(stderr, "tivoka: no %s in %s\n", name.c_str(), root.path.c_str());
        return false;
    }
    return open_archive_file(directory + other, archive);
}

}  // namespace

bool names_a_medium(const std::string& argument) { return argument.find('/') != std::string::npos; }

bool open_medium_archive(const std::string& path, opened_archive& archive) {
    drive_root root = medium_at(path);
    return !root.path.empty() && open_on(root, ARCHIVE_NAME, archive);
}

bool open_drive_archive(const std::string& drive_path, const std::string& argument, opened_archive& archive) {
    if (drive_path.empty()) {
        std::fprintf(stderr, "tivoka: the drive argument is empty\n");
        return false;
    }
    if (drive_path.size() < 4 || !is_ascii_letter(drive_path[0]) || drive_path[1] != ':' || drive_path[2] != '\\') {
        std::fprintf(stderr, "tivoka: %c is not a drive letter\n", drive_path[0]);
        return false;
    }
    std::string name = drive_path.substr(3);
    if (name.find_first_of("/\\") != std::string::npos) return false;
    bool mapped = true;
    drive_root root = root_of(drive_path[0], mapped);
    // "tivoka game.iso" means drive G; the user may have meant the file.
    if (!mapped && argument.size() > 1 && path_exists(argument))
        std::fprintf(stderr, "tivoka: to read %s in this directory, name it as a path: ./%s\n", argument.c_str(),
                     argument.c_str());
    if (root.path.empty()) return false;
    return open_on(root, name, archive);
}

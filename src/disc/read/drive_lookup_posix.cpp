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

#include "disc/read/drive_lookup.h"
#include "disc/read/name_match.h"
#include "platform/input_file.h"
#include "platform/report.h"

namespace {

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::string non_empty_env(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : "";
}

// Empty path: the letter maps to nothing (`mapped` false) or to nothing that exists.
medium_root root_of(char letter, bool& mapped) {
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
    report("drive %c is not mapped: set %s to a directory, disc image or CD drive\n",
                 ascii_upper(letter), variable.c_str());
    mapped = false;
    return {};
}

}  // namespace

bool names_a_medium(const std::string& argument) { return argument.find('/') != std::string::npos; }

bool open_drive_archive(const std::string& drive_path, const std::string& argument, opened_archive& archive) {
    if (drive_path.empty()) {
        report("the drive argument is empty\n");
        return false;
    }
    if (drive_path.size() < 4 || !is_ascii_letter(drive_path[0]) || drive_path[1] != ':' || drive_path[2] != '\\') {
        report("%c is not a drive letter\n", drive_path[0]);
        return false;
    }
    std::string name = drive_path.substr(3);
    if (name.find_first_of("/\\") != std::string::npos) return false;
    bool mapped = true;
    medium_root root = root_of(drive_path[0], mapped);
    // "tivoka game.iso" means drive G; the user may have meant the file.
    if (!mapped && argument.size() > 1 && path_exists(argument))
        report("to read %s in this directory, name it as a path: ./%s\n", argument.c_str(),
                     argument.c_str());
    if (root.path.empty()) return false;
    return open_on_medium(root, name, archive);
}

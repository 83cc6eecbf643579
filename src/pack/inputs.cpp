/*
 * Turns the command's arguments into a sorted list of picture files, and opens and checks the
 * original archive. gather_pictures takes folders through gather_folder and files by their base
 * names, and carries on after a bad argument so that one run tells of the others too. Sorting then
 * puts duplicates next to each other, where they are refused. Lines go out through report, while
 * refused paths collect in the caller's set. original_is_whole needs an archive that has been
 * opened.
 */
#include "pack/inputs.h"

#include <algorithm>

#include "archive/buffers.h"
#include "archive/new_archive.h"
#include "bitmap/output_name.h"
#include "disc/read/drive_lookup.h"
#include "gallery/gallery.h"
#include "platform/input_file.h"
#include "platform/output_directory.h"
#include "platform/report.h"
#include "cli/messages.h"
#include "pack/text.h"

namespace {

// Searching a std::string leaves out the terminating zero, so '\0' is not taken for a separator.
bool is_separator(char c) { return std::string(PATH_SEPARATORS).find(c) != std::string::npos; }

std::string base_name(const std::string& path) {
    // A path without a separator comes back whole, and one that ends in a separator gives an empty
    // name.
    size_t at = path.size();
    while (at > 0 && !is_separator(path[at - 1])) --at;
    return path.substr(at);
}

}  // namespace

std::string entry_name(int n) { return picture_label(n, 0); }

namespace {

constexpr size_t NAMES_SAID = 8;  // in a line that names files passed over

const char* const NO_ENTRYS_NAME =
    "its name is no entry's picture (CGKWZ000 to CGKWZ60E, a frame of one as CGKWZ2B4_01, .BMP or .PNG)";

// A line's list of names: the first few, and how many more.
std::string some_names(const std::vector<std::string>& names) {
    std::string text;
    // Ten names give the first eight and " and 2 more".
    for (size_t i = 0; i < names.size() && i < NAMES_SAID; ++i) text += (i ? ", " : "") + names[i];
    if (names.size() > NAMES_SAID) text += " and " + std::to_string(names.size() - NAMES_SAID) + " more";
    return text;
}

// A folder's files: each entry's picture or frame is given; its animations and the
// gallery's pages are passed over without a word, anything else in one line.
bool gather_folder(const std::string& argument, std::vector<given_picture>& out) {
    std::string folder = argument;
    if (!is_separator(folder.back())) folder += PATH_SEPARATORS[0];
    std::vector<std::string> names = regular_files_in(folder, [](const std::string&) { return true; });
    // Sorted so that the lines and the list do not depend on the order in which the file system
    // gives the names.
    std::sort(names.begin(), names.end());
    std::vector<std::string> passed_over;
    size_t taken = 0;
    for (const std::string& name : names) {
        picture_name read;
        if (read_picture_name(name, read) && read.entry < ENTRY_COUNT) {
            // An animation is skipped without being counted in `taken`, so a folder with nothing
            // but animations is still refused at the end.
            if (read.animation) continue;
            out.push_back({read.entry, read.frame, folder + name});
            ++taken;
        } else if (!is_gallery_file_name(name)) {
            passed_over.push_back(name);
        }
    }
    if (!passed_over.empty())
        report("%s: %s passed over, no entry's picture: %s\n", argument.c_str(),
               plural(passed_over.size(), "file", "files").c_str(), some_names(passed_over).c_str());
    // Only the folder's own files are read: a subfolder may hold older saves of the same
    // pictures, and nothing says which to take.
    std::vector<std::string> folders = folders_in(folder);
    std::sort(folders.begin(), folders.end());
    if (!folders.empty())
        report("%s: %s passed over, as only the pictures directly in a folder are read (name one to pack it): %s\n",
               argument.c_str(), plural(folders.size(), "subfolder", "subfolders").c_str(), some_names(folders).c_str());
    if (taken > 0) return true;
    // A folder named like a picture, or the wrong folder: nothing would be packed.
    report("%s: a folder that holds no entry's picture (CGKWZ000 to CGKWZ60E, .BMP or .PNG)\n", argument.c_str());
    return false;
}

}  // namespace

void refuse_picture(refused_pictures& refused, const std::string& path, const std::string& why) {
    // A set, so a path refused for two reasons prints two lines but counts once.
    refused.insert(path);
    report("%s: %s\n", path.c_str(), why.c_str());
}

bool gather_pictures(const std::vector<std::string>& arguments, std::vector<given_picture>& out,
                     refused_pictures& refused) {
    bool good = true;
    for (const std::string& argument : arguments) {
        if (is_directory(argument)) {
            if (!gather_folder(argument, out)) {
                refused.insert(argument);
                good = false;
            }
        } else if (is_regular_file(argument)) {
            picture_name read;
            // The -1 keeps the file in the list for now; the loop after all arguments are read
            // refuses it.
            if (!read_picture_name(base_name(argument), read) || read.animation || read.entry >= ENTRY_COUNT) read.entry = -1;
            out.push_back({read.entry, read.frame, argument});
        } else {
            bool missing = false;
            const unsigned long error = reach_error(argument, missing);
            // An error of 0 means the path was reached but is of neither kind.
            refuse_picture(refused, argument,
                           error == 0 ? "neither a file nor a folder" : missing ? "no such file or folder" : system_error_text(error));
            good = false;
        }
    }
    for (const given_picture& given : out)
        if (given.entry < 0) {
            refuse_picture(refused, given.path, NO_ENTRYS_NAME);
            good = false;
        }
    // Stable, so of two files for one picture the one given later stays second and is the one
    // refused below.
    std::stable_sort(out.begin(), out.end(), [](const given_picture& a, const given_picture& b) {
        return a.entry != b.entry ? a.entry < b.entry : a.frame < b.frame;
    });
    // Three files for one picture give two lines, the second against the first and the third
    // against the second. Entries of -1 are left out, as they already have their line.
    for (size_t i = 1; i < out.size(); ++i)
        if (out[i].entry == out[i - 1].entry && out[i].frame == out[i - 1].frame && out[i].entry >= 0) {
            report("%s is given twice: %s and %s\n", picture_label(out[i].entry, out[i].frame).c_str(),
                   out[i - 1].path.c_str(), out[i].path.c_str());
            refused.insert(out[i].path);
            good = false;
        }
    return good;
}

std::string picture_label(int n, int frame) {
    std::string name;
    build_file_name(name, output_naming(), n, frame);
    // Cuts the four characters of the extension, so CGKWZ0AB.BMP becomes CGKWZ0AB. An extension of
    // another length would break the labels.
    return name.substr(0, name.size() - 4);
}


bool open_original(const std::string& argument, opened_archive& archive) {
    std::string drive_path;
    return open_named_archive(argument, drive_path, archive);
}

bool original_is_whole(const opened_archive& archive) {
    const byte_source& source = *archive.source;
    // Names the image's first file, since the shortfall lies in the image and not in the archive.
    if (source.present() < source.length()) {
        // The file system says the archive is longer than what the image holds of it.
        report("%s: %s\n", archive.disc.track.files[0].c_str(),
               image_cut_text(sectors_held(archive.disc.track), archive.disc.last_sector()).c_str());
        return false;
    }
    // A length of exactly LARGEST_ARCHIVE is still accepted.
    if (source.length() > LARGEST_ARCHIVE) {
        report("%s is larger than an archive's 32-bit offsets reach\n", source.name());
        return false;
    }
    return true;
}


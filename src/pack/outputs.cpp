/*
 * Decides whether the output files may be put where the command line asks, and makes the folder
 * they go into. Its four public functions return true to go on, or false with the reason in the
 * caller's output_refusal. Paths are compared in their resolved form and files by identity, so
 * that another spelling or a link does not hide a match. prepare_output is the one that changes
 * the disk, so it belongs after the others.
 */
#include "pack/outputs.h"

#include "disc/read/cue_sheet.h"
#include "platform/input_file.h"
#include "platform/output_directory.h"

namespace {

// Returns false whatever it is given, so that a check can fill in the refusal and fail in one
// statement. It leaves detail and error alone: callers set those beforehand.
bool refuse(output_refusal& refusal, output_refusal::kind_of kind, const std::string& file, const std::string& given = "") {
    refusal.kind = kind;
    refusal.file = file;
    refusal.given = given;
    return false;
}

std::string base_name(const std::string& path) {
    const size_t cut = path.find_last_of(PATH_SEPARATORS);
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// A path with its directories and links resolved as far as they exist, the rest as it
// stands: where a file not yet made would be.
std::string resolved(const std::string& path) {
    if (path_exists(path)) return real_path(path);
    // Each call takes one name off the end until something exists: with only out there,
    // out/new/a.bin becomes the real path of out followed by /new/a.bin.
    const size_t cut = path.find_last_of(PATH_SEPARATORS);
    if (cut == std::string::npos) return resolved(".") + PATH_SEPARATORS[0] + path;
    if (cut == 0) return path;
    return resolved(path.substr(0, cut)) + PATH_SEPARATORS[0] + path.substr(cut + 1);
}

// Whether `path` lies inside `folder`, by their real paths.
bool inside(const std::string& path, const std::string& folder) {
    // The separator at the end keeps /pics2/a.iso from counting as inside /pics; a root folder
    // already ends in one. The folder itself does not count as inside.
    std::string within = real_path(folder);
    if (within.empty() || std::string(PATH_SEPARATORS).find(within.back()) == std::string::npos)
        within += PATH_SEPARATORS[0];
    return resolved(path).compare(0, within.size(), within) == 0;
}

// The file of the original's medium that `path` is, by any name: the archive itself,
// the image, its descriptor and every file that names.
bool is_of_the_original(const std::string& path, const std::string& argument, const opened_archive& original,
                        std::string& which) {
    if (real_path(path) == real_path(argument) || is_same_file(original.file.file(), path)) {
        which = "";
        return true;
    }
    for (const std::string& file : original.disc.track.files) {
        input_file opened;
        open_failure failure;
        // A file that cannot be opened cannot be compared, and is passed over.
        if (!open_input_file(file, opened, failure)) continue;
        const bool same = is_same_file(opened, path);
        close_input_file(opened);
        if (same) {
            which = file;
            return true;
        }
    }
    return false;
}

// Whether the sheet at `sheet` names the file at `path` in a FILE line.
bool sheet_names(const std::string& sheet, const std::string& path) {
    input_file file;
    open_failure failure;
    if (!open_input_file(sheet, file, failure)) return false;
    disc_description described;
    std::string reason;
    // A sheet that fails to read still counts if file names were got from it.
    const bool read = read_cue_sheet(file, sheet, described, reason) || !described.track_files.empty();
    close_input_file(file);
    if (!read) return false;
    for (const std::string& named : described.track_files) {
        input_file opened;
        if (!open_input_file(named, opened, failure)) continue;
        const bool same = is_same_file(opened, path);
        close_input_file(opened);
        if (same) return true;
    }
    return false;
}

}  // namespace

bool output_among_pictures(const std::string& output, const std::vector<std::string>& pictures, output_refusal& refusal) {
    for (const std::string& given : pictures) {
        const bool folder = is_directory(given);
        if ((folder && inside(output, given)) || (!folder && path_exists(given) && resolved(given) == resolved(output)))
            return refuse(refusal, output_refusal::is_a_picture, output, given);
    }
    return true;
}

bool sheet_name_is_writable(const std::string& output, output_refusal& refusal) {
    const std::string base = base_name(output);
    for (const char c : base) {
        if (c == '"') {
            refusal.detail = "a sheet cannot name a file whose name holds a double quote";
            return refuse(refusal, output_refusal::unwritable_name, output);
        }
        // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative there
        // and be taken for a control character.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            refusal.detail = "a sheet cannot name a file whose name holds a control character";
            return refuse(refusal, output_refusal::unwritable_name, output);
        }
    }
    if (base.compare(0, 8, ".tivoka-") == 0) {
        refusal.detail = "names beginning with .tivoka- are the tool's own temporaries";
        return refuse(refusal, output_refusal::unwritable_name, output);
    }
    return true;
}

bool check_output_files(const std::vector<std::string>& files, const std::string& argument,
                        const opened_archive& original, output_refusal& refusal) {
    const std::string& sheet = files.back();
    for (const std::string& file : files) {
        if (!path_exists(file)) continue;
        std::string which;
        // Asked before the sheet is let through below, so that NEW is refused when it is itself a
        // file of the original.
        if (is_of_the_original(file, argument, original, which))
            return refuse(refusal, output_refusal::of_the_original, file, which);
        if (file == sheet) continue;
        // An existing file other than the sheet passes if the sheet exists too and names it.
        if (is_directory(file) || !path_exists(sheet) || !sheet_names(sheet, file))
            return refuse(refusal, output_refusal::in_the_way, file);
    }
    return true;
}

bool prepare_output(const std::string& output, output_refusal& refusal) {
    if (is_directory(output)) return refuse(refusal, output_refusal::is_a_folder, output);
    const size_t cut = output.find_last_of(PATH_SEPARATORS);
    // A bare name goes into the current folder, which is neither made nor tested here.
    if (cut == std::string::npos) return true;
    std::string folder;
    // cut + 1 keeps the separator, so that /a.iso gives / and not an empty folder name.
    if (!make_output_directory(output.substr(0, cut + 1), folder, refusal.detail))
        return refuse(refusal, output_refusal::folder_failed, output);
    if ((refusal.error = cannot_write_into(output.substr(0, cut + 1))) != 0)
        return refuse(refusal, output_refusal::folder_unwritable, output);
    return true;
}

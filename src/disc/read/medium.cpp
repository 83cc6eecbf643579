/*
 * Opens the archive from a path or a drive argument. A path is first sorted into directory,
 * archive file or disc image, and the archive is then looked up by name in the way that kind
 * needs. Success leaves `source` pointing at the file or disc member of the same opened_archive,
 * so it is valid only as long as that object stays in place and open; close_archive ends its use.
 */
#include "disc/read/medium.h"

#include <cerrno>
#include <cstdio>

#include "archive/container.h"
#include "disc/read/disc_image.h"
#include "disc/read/drive_lookup.h"
#include "disc/read/name_match.h"
#include "platform/input_file.h"
#include "platform/output_directory.h"
#include "platform/report.h"

namespace {

// Whether the regular file begins with the archive's magic.
bool is_an_archive(const std::string& path) {
    input_file file;
    open_failure failure;
    if (!is_regular_file(path) || !open_input_file(path, file, failure)) return false;
    uint8_t magic[MAGIC_LENGTH];
    const int64_t got = read_at(file, 0, magic, sizeof magic, nullptr);
    close_input_file(file);
    // A file shorter than the magic gives a short read, so the count actually read is passed on
    // and the unfilled bytes are not compared.
    return got > 0 && begins_with_magic(magic, uint64_t(got));
}

}  // namespace

// A medium named by its path: a directory, the archive itself (a copy taken off the
// disc), or anything else that exists, read as a disc.
medium_root medium_at(const std::string& path) {
    // The order matters: directories and archives exist too, so the plain existence test must come
    // last or they would be read as discs.
    if (is_directory(path)) return {path, false};
    if (is_an_archive(path)) return {path, false, true};
    if (path_exists(path)) return {path, true};
    // errno is still that of the failed path_exists, so no other call may come between them. The
    // empty path returned tells open_medium_archive that nothing was found.
    report("%s: %s\n", path.c_str(), system_error_text(unsigned(errno)));
    return {};
}

bool open_on_medium(const medium_root& root, const std::string& name, opened_archive& archive) {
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
        // Only the last part of the path is compared: "copies/cg.kwz" gives "cg.kwz", and a path
        // without separators is taken whole.
        const size_t slash = root.path.find_last_of(PATH_SEPARATORS);
        if (equal_ignoring_case(root.path.substr(slash == std::string::npos ? 0 : slash + 1), name))
            return open_archive_file(root.path, archive);
        report("%s is neither a disc image (no ISO 9660 file system) nor %s\n", root.path.c_str(),
               AN_ARCHIVE);
        return false;
    }
    std::string directory = root.path;
    // back() needs a path that is not empty, which open_medium_archive checks before calling.
    if (std::string(PATH_SEPARATORS).find(directory.back()) == std::string::npos) directory += PATH_SEPARATORS[0];
    bool missing = false;
    if (open_archive_file(directory + name, archive, &missing)) return true;
    // Only an absent file leads to the search ignoring case. One that exists but cannot be opened
    // was already reported, and another file must not take its place.
    if (!missing) return false;
    std::string other = find_ignoring_case(directory, name);
    if (other.empty()) {
        report("no %s in %s\n", name.c_str(), root.path.c_str());
        return false;
    }
    return open_archive_file(directory + other, archive);
}


bool open_named_archive(const std::string& argument, std::string& drive_path, opened_archive& archive) {
    if (names_a_medium(argument)) {
        drive_path = argument;
        return open_medium_archive(argument, archive);
    }
    // Only the first character counts: "D" and "D:" both give "D:\CG.KWZ".
    drive_path = argument.empty() ? std::string() : std::string(1, argument[0]) + ":\\CG.KWZ";
    return open_drive_archive(drive_path, argument, archive);
}

bool open_medium_archive(const std::string& path, opened_archive& archive) {
    const medium_root root = medium_at(path);
    return !root.path.empty() && open_on_medium(root, ARCHIVE_NAME, archive);
}


bool open_archive_file(const std::string& path, opened_archive& archive, bool* missing) {
    if (missing) *missing = false;
    open_failure failure;
    if (archive.file.open(path, failure)) {
        archive.source = &archive.file;
        return true;
    }
    // A file with a failure kind is reported even to a caller that passed `missing`; plain absence
    // is left for that caller to handle without a message.
    if (!failure.kind.empty())
        report("%s %s\n", path.c_str(), failure.kind.c_str());
    else if (missing && failure.missing)
        *missing = true;
    else
        report("%s cannot be opened (%s)\n", path.c_str(), system_error_text(failure.error));
    return false;
}

// Both members are closed whichever one was in use, so callers need not know how the archive was
// opened.
void close_archive(opened_archive& archive) {
    archive.file.close();
    archive.disc.close();
    archive.source = nullptr;
}

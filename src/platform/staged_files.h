// Files that appear together or not at all, and that are written, changed in place and
// read back before they appear: a new archive, an ISO image, or a CUE sheet and its BIN
// files. They are made in a folder of their own beside their names,
// ".tivoka-<process>-<count>", under their final base names, so that a sheet there
// finds its BIN files beside it.
//
// Publishing is a commit. Each file is synced to the disk first. A single file is
// renamed over its name. A sheet with its BIN files goes through a bridge: a copy of the
// sheet whose FILE lines name the BIN files inside the folder takes the sheet's name
// first, which is the commit; then each BIN file takes its name by a hard link, and at
// last the sheet itself replaces the bridge. So at every instant the sheet's name holds
// the old sheet with the old BIN files, or a new sheet with the new ones. The files
// that had the names are kept in the folder until the end, so that a failure puts every
// name back as it was. A journal in the folder names every file, so that should the
// process be killed, the next run that makes a folder beside them finishes a publishing
// that was committed, or removes a folder that was not, once its process no longer runs.
//
// Interrupts, hang-ups and termination requests are held from the start of publishing:
// it is always either finished or undone. Once it is finished they stay held for the
// rest of the run, which has done its work and goes on to say so, and interrupted()
// then says a signal came meanwhile. Before publishing, one removes the folder and
// everything in it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/output_file.h"

enum class stage_result {
    written,
    create_failed,   // no file could be made
    write_failed,    // the system refused bytes
    content_failed,  // the content failed: its own reason
};

class staged_files {
public:
    staged_files() = default;
    staged_files(const staged_files&) = delete;
    staged_files& operator=(const staged_files&) = delete;
    ~staged_files() { discard(); }

    // Makes the folder beside `name`, after finishing or removing any folder of a
    // process killed before it: false, with error(), when it cannot be made.
    bool open(const std::string& name);
    // Where the file to be named `name` lies until it is published.
    std::string staged_path(const std::string& name) const;
    // The folder's own name, as a sheet beside it names files inside it.
    std::string folder_name() const;

    // Writes the file to be named `name` from `content`. With `bridge`, it is written
    // only to be the commit of the next publish(): the sheet whose BIN files are inside
    // the folder, never published under a name of its own.
    stage_result write(const std::string& name, file_content& content);
    stage_result write_bridge(file_content& content);
    // Bytes of a file of the folder (its staged_path() or scratch_path()), at `offset`,
    // over what it held or after its end.
    bool write_at(const std::string& path, uint64_t offset, const uint8_t* bytes, size_t length);
    // A file written already, written anew from `content` (which may read it as it was).
    stage_result rewrite(const std::string& name, file_content& content);
    // A file of the folder's own, never published: a scratch file, made empty.
    bool make_scratch(const std::string& base_name);
    std::string scratch_path(const std::string& base_name) const;

    // Gives every file written its name, as a commit (above); the last file written is
    // the one the bridge stands in for. False, with error(), with every name as it was.
    bool publish();
    // Whether an interrupt or a termination request came since publishing began, which
    // held it.
    bool interrupted() const;
    // Removes the folder and what it holds.
    void discard();
    unsigned long error() const { return error_; }

private:
    bool remember(const std::string& staged_name);
    std::string folder_;
    std::vector<std::string> names_;  // final names, in the order written
    bool bridged_ = false;
    unsigned long error_ = 0;
};

// What each system provides the staged files with (staged_files_<system>.cpp).
namespace staging {

// This process's number, and whether the process numbered so still runs.
unsigned long this_process();
bool process_runs(unsigned long process);
// The names of the folders in `directory` (with its trailing separator, or empty for
// the current one).
std::vector<std::string> folders_in(const std::string& directory);
// Each returns 0 or the system's error.
unsigned long make_private_folder(const std::string& path);
unsigned long remove_file(const std::string& path);
unsigned long remove_empty_folder(const std::string& path);
// The file at `from` replaces whatever is at `to` in one step, never followed.
unsigned long replace(const std::string& from, const std::string& to);
// A second name, `to` (which must not exist), for the file at `from`.
unsigned long hard_link(const std::string& from, const std::string& to);
// The file's or the folder's bytes and names are on the disk.
unsigned long sync_to_disk(const std::string& path);
// The system starts writing the file's bytes to the disk, without waiting: so that the
// sync before publishing finds little left to do.
void start_writing_out(const std::string& path);
// A new file, made exclusively, written whole from `content`; `sink_error` the
// system's error when it refused bytes, else 0.
stage_result write_new_file(const std::string& path, file_content& content, unsigned long& error);
unsigned long write_at(const std::string& path, uint64_t offset, const uint8_t* bytes, size_t length);
// Whether something is at `path`.
bool exists(const std::string& path);
// The separator the folder and its files are joined with.
extern const char SEPARATOR;

// While publishing, the signal handlers hold what they are sent: publishing then goes
// on to its end, and publishing_ends() says whether anything came meanwhile.
void publishing_begins();
bool publishing_ends();
bool signal_was_held();
// Ends the process at once, as a kill does: nothing removed, nothing written out.
[[noreturn]] void end_at_once();
// For the signal handlers: whether publishing is under way, in which case the signal
// is noted and held; whether it is, without holding anything; and the watched folder
// removed, by calls safe in a handler (false, on Windows, while the main thread is
// changing the names, which it is then let to finish).
bool hold_while_publishing();
bool is_publishing();
bool remove_watched_now();

// The folder the signal handlers remove, with the files made in it, before they end
// the process; none while publishing, which is never left half done. Each system keeps
// them in its own form of a path.
template <class path_text>
struct watched_folder {
    path_text folder;
    std::vector<path_text> paths;
};
void watch_folder(const std::string& folder);
void watch_file(const std::string& path);
void stop_watching();

}  // namespace staging

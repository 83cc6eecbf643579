// Runs the real tivoka executable as a subprocess on archives built by the test.
//
// The executable comes from $TIVOKA_EXE. With $TIVOKA_RUNNER set (for instance to
// "wine"), the executable is a Windows build: it is copied into the run's output
// directory (a Windows build writes its files beside itself), drive letters are
// mapped by links in $WINEPREFIX/dosdevices/, and its console output has CR LF line
// ends. Without it, the native build runs in place with the output directory as its
// current directory, and drive letters are mapped by $TIVOKA_DRIVE_<LETTER>.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "archive_builder.h"

namespace e2e {

bool under_wine();
// The executable under test.
std::string tool_executable();

struct run_result {
    int status = -1;  // the exit status, or 128 + the signal that ended the process
    std::string out;  // standard output, byte for byte
    std::string err;  // standard error
    double seconds = 0;     // from start to end
    long peak_kib = -1;     // with measure_memory(): the process's peak resident memory
};

// A scratch area for one test: a disc directory per drive letter, an output directory
// and an empty working directory; all removed at the end.
class tool_run {
public:
    tool_run();
    ~tool_run();
    tool_run(const tool_run&) = delete;
    tool_run& operator=(const tool_run&) = delete;

    // Writes the archive as <disc>/CG.KWZ (or under `name`) and maps `letter` to that disc.
    std::string put_archive(const sample::bytes& archive, char letter = 'D',
                            const std::string& name = "CG.KWZ");
    // Maps a drive letter to a directory, or leaves it unmapped when `directory` is empty.
    void map_drive(char letter, const std::string& directory);
    // Limits the tool's address space (0: no limit), so that its allocations can fail.
    void limit_address_space(size_t bytes) { address_space_limit_ = bytes; }
    // Limits the size of the files the tool may write (0: no limit).
    void limit_file_size(size_t bytes) { file_size_limit_ = bytes; }
    // Sets an environment variable for the tool's process.
    void set_env(const std::string& name, const std::string& value);
    // Loads a library into the tool's process before its own (LD_PRELOAD).
    void preload(const std::string& library);
    // Has each run tell the tool's peak resident memory (a preloaded library).
    void measure_memory();
    // Sends the tool's standard output to `path` (a device such as /dev/full) instead of
    // capturing it.
    // CLOSED_PIPE: a pipe whose reading end is closed.
    void send_stdout_to(const std::string& path) { stdout_path_ = path; }
    static constexpr const char* CLOSED_PIPE = "closed pipe";
    // Sends `signal_number` to the tool `delay_us` microseconds after it starts, if it
    // still runs then.
    void signal_after(int signal_number, long delay_us) {
        signal_ = signal_number;
        signal_delay_us_ = delay_us;
    }

    run_result run(const std::vector<std::string>& args);
    // Runs the native build with `directory` as its current (and so output) directory.
    run_result run_native_in(const std::string& directory, const std::vector<std::string>& args);
    // Runs the native build as the user nobody (for tests that need permissions to hold).
    run_result run_as_nobody(const std::vector<std::string>& args);
    // Runs the executable from the given path (a copy made by the test).
    run_result run_as(const std::string& executable, const std::vector<std::string>& args);

    const std::string& root() const { return root_; }
    const std::string& output_dir() const { return output_dir_; }
    // The tool's current directory.
    const std::string& current_dir() const { return under_wine() ? work_dir_ : output_dir_; }
    std::string disc_dir(char letter) const;
    // Names of the regular files and links in the output directory, sorted.
    std::vector<std::string> output_files() const;
    // The same without the files of entries decoded by their number (screens, sheets,
    // portraits), which every pass writes whatever their records hold.
    std::vector<std::string> standard_files() const;
    sample::bytes output(const std::string& name) const;

private:
    run_result spawn(std::vector<std::string> command, const std::string& directory);
    std::string root_, output_dir_, work_dir_;
    std::map<std::string, std::string> env_;
    std::vector<char> mapped_;
    size_t address_space_limit_ = 0, file_size_limit_ = 0;
    std::string stdout_path_;
    int signal_ = 0;
    long signal_delay_us_ = 0;
};

// The console text as the platform writes it: CR LF for LF under Windows.
std::string console(const std::string& text);

// The standard output of a complete pass: the countdown from 1550 to 0, then the
// completion line.
std::string full_countdown();
// The countdown alone, without the completion line, as the console shows it.
std::string countdown_only();

// A path as the tool under test names it: under Wine its Windows form (Z:\...).
std::string tool_path(const std::string& path);

// The files of a directory but those of entries decoded by their number, sorted.
std::vector<std::string> standard_files_in(const std::string& directory);

std::string bmp_name(int n);
bool is_special_entry(int n);

}  // namespace e2e

namespace e2e {
// The tool's own lines on standard error (under Wine, without Wine's, and with LF ends).
std::string tool_messages(const std::string& err);

// The lines the tool says of entries not written, one an entry, as they are said once
// entries in a row not written for the same reason share one line: "tivoka: A to B not
// written: R", with R in its words for several ("the archive ends before their records
// (archive L bytes)").
std::string collapsed(const std::string& lines);
// The tool's lines but the summary that ends a run that had a problem (its own tests
// check it), for the tests of the lines before it.
std::string entry_lines(const std::string& err);
// What a regular file of no disc format, named as a medium, is said to be.
constexpr const char* NEITHER = "is neither a disc image (no ISO 9660 file system) nor an archive (it does not begin with SIFF)";
// The line said of a medium: "tivoka: PATH: REASON", or for NEITHER "tivoka: PATH is neither ...".
std::string said_of(const std::string& path, const std::string& reason);
// The summary line of a run that had a problem.
std::string summary(int pictures, int not_written, int frames = -1);
}  // namespace e2e

namespace e2e {
// An output file's name as the tool prints it in its messages: bare natively (the
// output directory is empty), with the Windows form of the output directory under Wine.
std::string printed_name(const tool_run& t, const std::string& file);
// "tivoka: <file> not written: <reason>\n"
std::string skipped(int n, const std::string& reason);
}  // namespace e2e

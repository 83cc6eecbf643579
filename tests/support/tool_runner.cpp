#include "tool_runner.h"

#include <regex>
#include <sstream>

#include "bitmap_check.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

namespace e2e {

namespace {

std::string env_or(const char* name, const std::string& fallback) {
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

}  // namespace

std::string tool_executable() { return env_or("TIVOKA_EXE", TIVOKA_NATIVE_EXE); }

namespace {

std::string wine_prefix() { return env_or("WINEPREFIX", env_or("HOME", "/root") + "/.wine"); }

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
char upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

std::string dosdevice(char letter) { return wine_prefix() + "/dosdevices/" + lower(letter) + ":"; }

}  // namespace

bool under_wine() { return !env_or("TIVOKA_RUNNER", "").empty(); }

tool_run::tool_run() {
    std::string pattern = (fs::temp_directory_path() / "tivoka-e2e-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    output_dir_ = root_ + "/out";
    work_dir_ = root_ + "/work";
    fs::create_directories(output_dir_);
    fs::create_directories(work_dir_);
    // Natively, no drive may be found through a Wine prefix unless a test maps it.
    if (!under_wine()) env_["WINEPREFIX"] = root_ + "/no-wine-prefix";
}

tool_run::~tool_run() {
    for (char letter : mapped_)
        if (under_wine()) fs::remove(dosdevice(letter));
    std::error_code ignored;
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(root_, ignored);
}

std::string tool_run::disc_dir(char letter) const { return root_ + "/disc-" + upper(letter); }

std::string tool_run::put_archive(const sample::bytes& archive, char letter, const std::string& name) {
    std::string disc = disc_dir(letter);
    fs::create_directories(disc);
    if (!sample::write_file(disc + "/" + name, archive)) throw std::runtime_error("cannot write archive");
    map_drive(letter, disc);
    return disc;
}

void tool_run::map_drive(char letter, const std::string& directory) {
    std::string variable = std::string("TIVOKA_DRIVE_") + upper(letter);
    if (directory.empty())
        env_.erase(variable);
    else
        env_[variable] = directory;
    if (!under_wine()) return;
    fs::remove(dosdevice(letter));
    if (!directory.empty()) {
        fs::create_symlink(directory, dosdevice(letter));
        mapped_.push_back(letter);
    }
}

void tool_run::set_env(const std::string& name, const std::string& value) { env_[name] = value; }

void tool_run::measure_memory() {
    preload(TIVOKA_PROCESS_FIGURES);
    env_["TIVOKA_PEAK_MEMORY"] = root_ + "/peak-memory";
}

void tool_run::preload(const std::string& library) {
    env_["LD_PRELOAD"] = library;
    // A sanitized build wants its runtime first; the preloaded library only wraps calls.
    std::string asan = env_or("ASAN_OPTIONS", "");
    env_["ASAN_OPTIONS"] = (asan.empty() ? "" : asan + ":") + "verify_asan_link_order=0";
}

run_result tool_run::run(const std::vector<std::string>& args) {
    std::string exe = tool_executable();
    if (under_wine()) {
        // A Windows build writes beside itself, so it runs from the output directory.
        std::string copy = output_dir_ + "/" + fs::path(exe).filename().string();
        if (!fs::exists(copy)) fs::copy_file(exe, copy);
        run_result result = run_as(copy, args);
        fs::remove(copy);
        return result;
    }
    return run_as(exe, args);
}

run_result tool_run::run_as(const std::string& executable, const std::vector<std::string>& args) {
    std::vector<std::string> command;
    if (under_wine()) command.push_back(env_or("TIVOKA_RUNNER", "wine"));
    command.push_back(executable);
    command.insert(command.end(), args.begin(), args.end());
    return spawn(command, under_wine() ? work_dir_ : output_dir_);
}

run_result tool_run::run_native_in(const std::string& directory, const std::vector<std::string>& args) {
    std::vector<std::string> command = {TIVOKA_NATIVE_EXE};
    command.insert(command.end(), args.begin(), args.end());
    return spawn(command, directory);
}

run_result tool_run::run_as_nobody(const std::vector<std::string>& args) {
    // A copy of its own, so the build directory's permissions play no part.
    std::string copy = root_ + "/tivoka";
    fs::copy_file(tool_executable(), copy, fs::copy_options::overwrite_existing);
    std::vector<std::string> command = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", copy};
    command.insert(command.end(), args.begin(), args.end());
    return spawn(command, output_dir_);
}

run_result tool_run::spawn(std::vector<std::string> command, const std::string& directory) {
    std::string out_path = root_ + "/stdout", err_path = root_ + "/stderr";
    std::fflush(nullptr);
    const auto started = std::chrono::steady_clock::now();
    pid_t child = fork();
    if (child == 0) {
        int out = -1;
        if (stdout_path_.empty()) {
            out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        } else if (stdout_path_ == CLOSED_PIPE) {
            int ends[2];
            if (pipe(ends) == 0) {
                close(ends[0]);
                out = ends[1];
            }
        } else {
            out = open(stdout_path_.c_str(), O_WRONLY);
        }
        int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int in = open("/dev/null", O_RDONLY);
        if (out < 0 || err < 0 || in < 0) _exit(127);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        if (chdir(directory.c_str()) != 0) _exit(127);
        if (address_space_limit_ != 0) {
            struct rlimit limit = {address_space_limit_, address_space_limit_};
            if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(127);
        }
        if (file_size_limit_ != 0) {
            struct rlimit limit = {file_size_limit_, file_size_limit_};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
        }
        umask(022);
        // The test's own signal settings are not the tool's.
        signal(SIGINT, SIG_DFL);
        signal(SIGTERM, SIG_DFL);
        signal(SIGPIPE, SIG_DFL);
        for (const auto& [name, value] : env_) setenv(name.c_str(), value.c_str(), 1);
        std::vector<char*> argv;
        for (auto& word : command) argv.push_back(word.data());
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int wait_status = 0;
    pid_t ended = 0;
    if (signal_ != 0) {
        // The signal goes to the tool only while it runs.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::microseconds(signal_delay_us_);
        while ((ended = waitpid(child, &wait_status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (ended == 0) kill(child, signal_);
    }
    if (ended == 0) waitpid(child, &wait_status, 0);
    run_result result;
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (env_.count("TIVOKA_PEAK_MEMORY")) {
        const std::string peak = slurp(env_["TIVOKA_PEAK_MEMORY"]);
        result.peak_kib = peak.empty() ? -1 : std::stol(peak);
        fs::remove(env_["TIVOKA_PEAK_MEMORY"]);
    }
    result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
    result.out = slurp(out_path);
    result.err = slurp(err_path);
    fs::remove(out_path);
    fs::remove(err_path);
    return result;
}

std::vector<std::string> tool_run::output_files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(output_dir_)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> tool_run::standard_files() const { return standard_files_in(output_dir_); }

std::vector<std::string> standard_files_in(const std::string& directory) {
    std::vector<std::string> names, all;
    if (fs::is_directory(directory))
        for (const auto& entry : fs::directory_iterator(directory)) all.push_back(entry.path().filename().string());
    std::sort(all.begin(), all.end());
    for (const auto& name : all) {
        unsigned n = 0;
        if (std::sscanf(name.c_str(), "CGKWZ%3X.BMP", &n) == 1 && is_special_entry(int(n))) continue;
        names.push_back(name);
    }
    return names;
}

sample::bytes tool_run::output(const std::string& name) const { return read_file(output_dir_ + "/" + name); }

std::string console(const std::string& text) {
    if (!under_wine()) return text;
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

std::string countdown_only() {
    std::string out;
    char line[16];
    for (int n = 0; n < 1551; ++n) {
        std::snprintf(line, sizeof line, "%4d\r", 1550 - n);
        out += line;
    }
    return out;
}

std::string full_countdown() { return console(countdown_only() + "\ncompleted!\n"); }

std::string bmp_name(int n) {
    char name[32];
    std::snprintf(name, sizeof name, "CGKWZ%03X.BMP", unsigned(n));
    return name;
}

bool is_special_entry(int n) {
    return (n >= 152 && n <= 155) || (n >= 692 && n <= 700) || (n >= 919 && n <= 933) || (n >= 1183 && n <= 1437);
}


namespace {

// A reason in the words for several entries: what differs from entry to entry (the
// record's offset, the overlay record's entry) is left out.
std::string together(const std::string& reason) {
    std::smatch m;
    static const std::regex before_record(R"(the archive ends before this entry's record \(offset \d+, (archive \d+ bytes)\))");
    static const std::regex before_overlay(R"(the archive ends before its overlay record, entry \d+ \(offset \d+, (archive \d+ bytes)\))");
    static const std::regex index_overlay(R"(the archive ends inside its index, before the entry of overlay record \d+)");
    if (std::regex_match(reason, m, before_record)) return "the archive ends before their records (" + m[1].str() + ")";
    if (std::regex_match(reason, m, before_overlay))
        return "the archive ends before their overlay records (" + m[1].str() + ")";
    if (std::regex_match(reason, index_overlay))
        return "the archive ends inside its index, before the entries of their overlay records";
    if (reason == "it repeats a record that could not be read") return "they repeat a record that could not be read";
    return reason;
}

}  // namespace

std::string collapsed(const std::string& lines) {
    static const std::regex not_written(R"(tivoka: (CGKWZ([0-9A-F]{3})\.(BMP|PNG)) not written: (.*))");
    struct run {
        std::string first, last, text, shared;
        int last_entry = -2;
    } pending;
    std::string out;
    auto say = [&out, &pending] {
        if (pending.first.empty()) return;
        out += pending.first == pending.last ? "tivoka: " + pending.first + " not written: " + pending.text + "\n"
                                             : "tivoka: " + pending.first + " to " + pending.last +
                                                   " not written: " + pending.shared + "\n";
        pending = run();
    };
    std::istringstream in(lines);
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (!std::regex_match(line, m, not_written)) {
            say();
            out += line + "\n";
            continue;
        }
        const int entry = std::stoi(m[2].str(), nullptr, 16);
        const std::string shared = together(m[4].str());
        if (!pending.first.empty() && entry == pending.last_entry + 1 && shared == pending.shared) {
            pending.last = m[1].str();
            pending.last_entry = entry;
            continue;
        }
        say();
        pending = {m[1].str(), m[1].str(), m[4].str(), shared, entry};
    }
    say();
    return out;
}

std::string entry_lines(const std::string& err) {
    static const std::regex summary_line(R"(tivoka: \d+ pictures written, \d+ entries not written(, \d+ frames written)?\n$)");
    const std::string lines = tool_messages(err);
    std::smatch m;
    if (!std::regex_search(lines, m, summary_line)) return lines;
    const size_t at = size_t(m.position(0));
    if (at != 0 && lines[at - 1] != '\n') return lines;
    return lines.substr(0, at);
}

std::string said_of(const std::string& path, const std::string& reason) {
    return "tivoka: " + path + (reason == NEITHER ? " " : ": ") + reason + "\n";
}

std::string summary(int pictures, int not_written, int frames) {
    std::string line = "tivoka: " + std::to_string(pictures) + " pictures written, " + std::to_string(not_written) +
                       " entries not written";
    if (frames >= 0) line += ", " + std::to_string(frames) + " frames written";
    return line + "\n";
}

}  // namespace e2e

namespace e2e {

std::string tool_messages(const std::string& err) {
    if (!under_wine()) return err;
    std::string out, line;
    for (char c : err) {
        if (c == '\r') continue;
        line += c;
        if (c != '\n') continue;
        if (line.rfind("tivoka: ", 0) == 0 || line.rfind("tivoka-pack: ", 0) == 0) out += line;
        line.clear();
    }
    return out;
}

}  // namespace e2e

namespace e2e {

std::string tool_path(const std::string& path) {
    if (!under_wine()) return path;
    std::string windows = "Z:" + path;
    for (char& c : windows)
        if (c == '/') c = '\\';
    return windows;
}

std::string printed_name(const tool_run& t, const std::string& file) {
    return under_wine() ? tool_path(t.output_dir() + "/" + file) : file;
}

std::string skipped(int n, const std::string& reason) {
    return "tivoka: " + bmp_name(n) + " not written: " + reason + "\n";
}

}  // namespace e2e

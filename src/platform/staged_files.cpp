// The commit of staged_files.h, written once over the few calls each system provides.
//
// Journal (".tivoka-journal" in the folder), written before anything is published,
// a line each, fields apart by tabs:
//   tivoka-pack staging 1
//   file  <base name>          each file, in the order written; the last is the commit
//   bridge                     when the commit goes through the bridge
#include "platform/staged_files.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/input_file.h"

namespace {

constexpr const char* PREFIX = ".tivoka-";
constexpr const char* JOURNAL = ".tivoka-journal";
constexpr const char* BRIDGE = ".tivoka-bridge";
constexpr const char* JOURNAL_FIRST_LINE = "tivoka-pack staging 1";

std::string folder_of(const std::string& name) {
    const size_t cut = name.find_last_of(std::string("/") + staging::SEPARATOR);
    return cut == std::string::npos ? "" : name.substr(0, cut + 1);
}
std::string base_of(const std::string& name) {
    const size_t cut = name.find_last_of(std::string("/") + staging::SEPARATOR);
    return cut == std::string::npos ? name : name.substr(cut + 1);
}
std::string join(const std::string& folder, const std::string& name) { return folder + staging::SEPARATOR + name; }
std::string old_copy(size_t k) { return std::string(PREFIX) + "old-" + std::to_string(k); }
std::string link_name(const std::string& folder_part, size_t k) {
    return folder_part + PREFIX + std::to_string(staging::this_process()) + "-link-" + std::to_string(k);
}

// The whole of a small file, or nothing.
bool read_small_file(const std::string& path, std::string& out) {
    input_file file;
    open_failure failure;
    if (!open_input_file(path, file, failure)) return false;
    bool read = file.length <= (uint64_t(1) << 20);
    if (read) {
        out.resize(size_t(file.length));
        read = out.empty() || read_whole(file, 0, reinterpret_cast<uint8_t*>(&out[0]), out.size());
    }
    close_input_file(file);
    return read;
}

// A folder's name as staged_files makes it, and its process: ".tivoka-<process>-<count>",
// or as earlier versions did, ".tivoka-<name>-<process>-<count>".
bool is_staging_folder(const std::string& name, unsigned long& process) {
    if (name.compare(0, std::strlen(PREFIX), PREFIX) != 0) return false;
    const size_t last = name.rfind('-');
    if (last == std::string::npos || last + 1 == name.size()) return false;
    const size_t before = name.rfind('-', last - 1);
    if (before == std::string::npos || before + 1 >= last || before + 1 < std::strlen(PREFIX)) return false;
    for (size_t i = before + 1; i < name.size(); ++i)
        if (i != last && (name[i] < '0' || name[i] > '9')) return false;
    process = std::strtoul(name.c_str() + before + 1, nullptr, 10);
    return true;
}

// Removes what the folder holds (files only: nothing else is ever made there) and the
// folder itself.
void remove_staging_folder(const std::string& folder) {
    for (const std::string& name : regular_files_in(folder + staging::SEPARATOR, [](const std::string&) { return true; }))
        staging::remove_file(join(folder, name));
    staging::remove_empty_folder(folder);
}

// What a killed process's journal says.
struct journal {
    std::vector<std::string> files;
    bool bridge = false;
};
bool read_journal(const std::string& folder, journal& out) {
    std::string text;
    if (!read_small_file(join(folder, JOURNAL), text)) return false;
    size_t at = 0;
    bool first = true;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) return false;  // cut short: never finished writing
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        if (first) {
            if (line != JOURNAL_FIRST_LINE) return false;
            first = false;
        } else if (line.compare(0, 5, "file\t") == 0) {
            out.files.push_back(line.substr(5));
        } else if (line == "bridge") {
            out.bridge = true;
        }
    }
    return !first && !out.files.empty();
}

// The publishing a killed process left in `folder`, whose files go into `beside`:
// finished when it was committed (its bridge stands under the sheet's name), else
// dropped with the folder.
void recover(const std::string& beside, const std::string& folder) {
    journal j;
    if (read_journal(folder, j) && j.bridge) {
        const std::string& commit = j.files.back();
        std::string standing, bridge;
        if (read_small_file(beside + commit, standing) && read_small_file(join(folder, BRIDGE), bridge) &&
            standing == bridge) {
            bool linked = true;
            for (size_t k = 0; k + 1 < j.files.size() && linked; ++k) {
                const std::string temporary = link_name(beside, k);
                staging::remove_file(temporary);
                linked = staging::hard_link(join(folder, j.files[k]), temporary) == 0 &&
                         staging::replace(temporary, beside + j.files[k]) == 0;
            }
            if (!linked || staging::replace(join(folder, commit), beside + commit) != 0) return;  // left for another try
        }
    }
    remove_staging_folder(folder);
}

#ifdef TIVOKA_TEST_HOOKS
// The tests' build may be stopped dead at a step of publishing ($TIVOKA_KILL_AT_STEP: the
// step's number, from 1), as a kill would stop it there.
void step_of_publishing() {
    static int steps = 0;
    const char* at = std::getenv("TIVOKA_KILL_AT_STEP");
    if (at && std::atoi(at) == ++steps) staging::end_at_once();
}
#else
void step_of_publishing() {}
#endif

}  // namespace

bool staged_files::open(const std::string& name) {
    discard();
    const std::string beside = folder_of(name);
    // A second name a killed process was giving a file, and its staged folder.
    for (const std::string& file : regular_files_in(beside.empty() ? "./" : beside, [](const std::string&) { return true; })) {
        unsigned long process = 0;
        if (file.find("-link-") != std::string::npos && is_staging_folder(file.substr(0, file.find("-link-")) + "-0", process) &&
            process != staging::this_process() && !staging::process_runs(process))
            staging::remove_file(beside + file);
    }
    for (const std::string& existing : staging::folders_in(beside)) {
        unsigned long process = 0;
        if (is_staging_folder(existing, process) && process != staging::this_process() && !staging::process_runs(process))
            recover(beside, beside + existing);
    }
    static unsigned folders_made = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string folder = beside + PREFIX + std::to_string(staging::this_process()) + "-" +
                                   std::to_string(folders_made++);
        // Watched before it is made, so that a signal as it is made removes it too.
        staging::watch_folder(folder);
        error_ = staging::make_private_folder(folder);
        if (error_ == 0) {
            folder_ = folder;
            return true;
        }
        staging::stop_watching();
        if (staging::exists(folder)) continue;
        return false;
    }
    return false;
}

std::string staged_files::staged_path(const std::string& name) const { return join(folder_, base_of(name)); }

std::string staged_files::folder_name() const { return base_of(folder_); }

bool staged_files::remember(const std::string& staged_name) {
    staging::watch_file(join(folder_, staged_name));
    return true;
}

stage_result staged_files::write(const std::string& name, file_content& content) {
    remember(base_of(name));
    names_.push_back(name);
    const stage_result result = staging::write_new_file(staged_path(name), content, error_);
    if (result == stage_result::written) staging::start_writing_out(staged_path(name));
    return result;
}

stage_result staged_files::write_bridge(file_content& content) {
    remember(BRIDGE);
    bridged_ = true;
    return staging::write_new_file(join(folder_, BRIDGE), content, error_);
}

stage_result staged_files::rewrite(const std::string& name, file_content& content) {
    const std::string anew = join(folder_, std::string(PREFIX) + "anew");
    remember(std::string(PREFIX) + "anew");
    const stage_result result = staging::write_new_file(anew, content, error_);
    if (result != stage_result::written) {
        staging::remove_file(anew);
        return result;
    }
    if ((error_ = staging::replace(anew, staged_path(name))) != 0) return stage_result::write_failed;
    return stage_result::written;
}

bool staged_files::make_scratch(const std::string& base_name) {
    class nothing final : public file_content {
    public:
        bool write(file_sink&) override { return true; }
    } empty;
    remember(PREFIX + base_name);
    return staging::write_new_file(scratch_path(base_name), empty, error_) == stage_result::written;
}

std::string staged_files::scratch_path(const std::string& base_name) const { return join(folder_, PREFIX + base_name); }

bool staged_files::write_at(const std::string& path, uint64_t offset, const uint8_t* bytes, size_t length) {
    error_ = staging::write_at(path, offset, bytes, length);
    return error_ == 0;
}

bool staged_files::publish() {
    if (names_.empty()) return true;
    const std::string beside = folder_of(names_.front());
    const size_t count = names_.size();
    // The journal first, so that a kill from here on is finished or undone by the next run.
    std::string text = std::string(JOURNAL_FIRST_LINE) + "\n";
    for (const std::string& name : names_) text += "file\t" + base_of(name) + "\n";
    if (bridged_) text += "bridge\n";
    text_content journal_text(text);
    remember(JOURNAL);
    if (staging::write_new_file(join(folder_, JOURNAL), journal_text, error_) != stage_result::written) return false;
    step_of_publishing();
    for (const std::string& name : names_)
        if ((error_ = staging::sync_to_disk(staged_path(name))) != 0) return false;
    if (bridged_ && (error_ = staging::sync_to_disk(join(folder_, BRIDGE))) != 0) return false;
    if ((error_ = staging::sync_to_disk(folder_)) != 0) return false;

    staging::publishing_begins();
    // What had the names is kept aside, by a second name, until the end.
    std::vector<bool> had(count, false);
    bool good = true;
    for (size_t k = 0; k < count && good; ++k) {
        if (!staging::exists(names_[k])) continue;
        remember(old_copy(k));
        good = (error_ = staging::hard_link(names_[k], join(folder_, old_copy(k)))) == 0;
        had[k] = good;
        step_of_publishing();
    }
    size_t done = 0;  // files given their names
    bool committed = false;
    if (good && bridged_) {
        // The bridge stays in the folder too, for a later run to know the commit by.
        const std::string temporary = link_name(beside, count);
        staging::remove_file(temporary);
        good = (error_ = staging::hard_link(join(folder_, BRIDGE), temporary)) == 0;
        step_of_publishing();
        committed = good = good && (error_ = staging::replace(temporary, names_.back())) == 0;
        if (!good) staging::remove_file(temporary);
        step_of_publishing();
        for (; good && done + 1 < count; ++done) {
            const std::string temporary = link_name(beside, done);
            staging::remove_file(temporary);
            good = (error_ = staging::hard_link(staged_path(names_[done]), temporary)) == 0;
            step_of_publishing();
            good = good && (error_ = staging::replace(temporary, names_[done])) == 0;
            if (!good) staging::remove_file(temporary);
            step_of_publishing();
        }
    }
    for (; good && done < count; ++done) {
        good = (error_ = staging::replace(staged_path(names_[done]), names_[done])) == 0;
        step_of_publishing();
    }
    if (!good) {
        // Undone in the order that keeps the sheet's name consistent: the BIN files
        // first, while the bridge or the old sheet stands, the sheet last.
        const unsigned long failure = error_;
        for (size_t k = 0; k < count; ++k) {
            const bool reached = k < done || (committed && k + 1 == count);
            if (!reached) continue;
            if (had[k])
                staging::replace(join(folder_, old_copy(k)), names_[k]);
            else
                staging::remove_file(names_[k]);
        }
        error_ = failure;
    }
    if (good) staging::sync_to_disk(beside.empty() ? "." : beside);
    // Undone, the run goes on to fail, and a signal may end it again.
    if (!good) staging::publishing_ends();
    discard();
    return good;
}

bool staged_files::interrupted() const { return staging::signal_was_held(); }

void staged_files::discard() {
    if (folder_.empty()) return;
    // Watched until it is gone, so that a signal meanwhile finishes removing it.
    remove_staging_folder(folder_);
    staging::stop_watching();
    folder_.clear();
    names_.clear();
    bridged_ = false;
}

// CUE sheet: text lines of a keyword and its fields, separated by spaces or tabs,
// ending in LF, CR LF or CR, after an optional UTF-8 byte-order mark. The lines read:
//   FILE "Game (Track 1).bin" BINARY    the first file (a name without blanks may go
//                                       unquoted), relative to the sheet's directory
//   TRACK 01 MODE1/2352                 its first track, which must hold data
//   INDEX 01 00:00:00                   where that track starts in the file, in
//                                       minutes, seconds and frames (75 a second)
// Every other line is blank or begins with a keyword a sheet may hold (REM, TITLE, ...),
// whatever follows it; a line that does not means the file is no sheet. The sheet is
// read as far as the first track's INDEX 01, in blocks, whatever its length.
#include "disc/cue_sheet.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "disc/name_match.h"

namespace {

constexpr size_t LONGEST_LINE_KEPT = 4096 + 64;  // a path and the words around it

bool blank(char c) { return c == ' ' || c == '\t'; }

// The next field of `line` from `at` on: a quoted text, or a word up to a blank.
std::string next_field(const std::string& line, size_t& at) {
    while (at < line.size() && blank(line[at])) ++at;
    size_t end;
    if (at < line.size() && line[at] == '"') {
        end = line.find('"', ++at);
        if (end == std::string::npos) end = line.size();
    } else {
        end = at;
        while (end < line.size() && !blank(line[end])) ++end;
    }
    std::string field = line.substr(at, end - at);
    at = end < line.size() && line[end] == '"' ? end + 1 : end;
    return field;
}

struct track_mode {
    const char* name;
    uint32_t frame, data_offset;
};
const track_mode DATA_MODES[] = {
    {"MODE1/2048", 2048, 0}, {"MODE1/2352", 2352, 16}, {"MODE2/2352", 2352, 24},
    {"MODE2/2336", 2336, 8}, {"CDI/2352", 2352, 24},   {"MODE2/2048", 2048, 0},
};
const char* const KEYWORDS[] = {"REM",   "CATALOG", "CDTEXTFILE", "FILE",    "FLAGS",      "INDEX", "ISRC",
                                "PERFORMER", "POSTGAP", "PREGAP", "SONGWRITER", "TITLE", "TRACK"};

// What the sheet has told so far.
struct sheet_reading {
    std::string file, file_type, mode;
    bool file_seen = false, track_seen = false, start_seen = false, not_a_sheet = false;
    uint64_t start_frames = 0;
    bool done() const { return not_a_sheet || start_seen; }
};

void read_line(const std::string& line, sheet_reading& sheet) {
    // The keyword is the line's first letters; whatever follows is its fields (a
    // comment may hold anything, a NUL byte too).
    size_t at = 0;
    while (at < line.size() && blank(line[at])) ++at;
    const size_t start = at;
    while (at < line.size() && isalpha(static_cast<unsigned char>(line[at]))) ++at;
    const std::string keyword = line.substr(start, at - start);
    if (keyword.empty() && at == line.size()) return;
    bool known = false;
    for (const char* k : KEYWORDS) known = known || equal_ignoring_case(keyword, k);
    if (!known) {
        sheet.not_a_sheet = true;
        return;
    }
    if (equal_ignoring_case(keyword, "FILE") && !sheet.file_seen) {
        sheet.file = next_field(line, at);
        sheet.file_type = next_field(line, at);
        sheet.file_seen = true;
    } else if (equal_ignoring_case(keyword, "TRACK")) {
        if (!sheet.file_seen) sheet.not_a_sheet = true;  // a track must lie in a file
        if (sheet.track_seen) {
            sheet.start_seen = true;  // the first track had no INDEX 01: it starts the file
            return;
        }
        next_field(line, at);
        sheet.mode = next_field(line, at);
        sheet.track_seen = true;
    } else if (equal_ignoring_case(keyword, "INDEX") && sheet.track_seen) {
        if (std::atoi(next_field(line, at).c_str()) != 1) return;
        unsigned minutes = 0, seconds = 0, frames = 0;
        const std::string position = next_field(line, at);
        char end = 0;
        if (std::sscanf(position.c_str(), "%u:%u:%u%c", &minutes, &seconds, &frames, &end) != 3 || seconds >= 60 ||
            frames >= 75) {
            sheet.not_a_sheet = true;
            return;
        }
        sheet.start_frames = (uint64_t(minutes) * 60 + seconds) * 75 + frames;
        sheet.start_seen = true;
    }
}

// Reads the lines of the file until the sheet has told where its first track starts, or
// shows it is none.
void read_lines(const input_file& file, sheet_reading& sheet) {
    std::vector<char> block(65536);
    std::string line;
    line.reserve(LONGEST_LINE_KEPT);
    uint64_t offset = 0;
    bool first_block = true, after_cr = false;
    for (;;) {
        const int64_t got = read_at(file, offset, reinterpret_cast<uint8_t*>(block.data()), block.size(), nullptr);
        if (got <= 0) break;
        offset += uint64_t(got);
        size_t i = 0;
        if (first_block && got >= 3 && std::memcmp(block.data(), "\xEF\xBB\xBF", 3) == 0) i = 3;
        first_block = false;
        for (; i < size_t(got); ++i) {
            const char c = block[i];
            if (c == '\n' && after_cr) {
                after_cr = false;
                continue;
            }
            after_cr = c == '\r';
            if (c == '\n' || c == '\r') {
                read_line(line, sheet);
                line.clear();
                if (sheet.done()) return;
            } else if (line.size() < LONGEST_LINE_KEPT) {
                line.push_back(c);
            }
        }
    }
    read_line(line, sheet);
}

// The directory of the file a path leads to, after symbolic links, with its separator.
std::string directory_of(const std::string& path) {
    char resolved[PATH_MAX];
    const std::string real = realpath(path.c_str(), resolved) ? std::string(resolved) : path;
    const size_t slash = real.find_last_of('/');
    return slash == std::string::npos ? std::string() : real.substr(0, slash + 1);
}

}  // namespace

bool read_cue_sheet(const input_file& file, const std::string& sheet_path, std::string& image, disc_layout& layout,
                    std::string& reason) {
    reason.clear();
    sheet_reading sheet;
    read_lines(file, sheet);
    if (sheet.not_a_sheet || !sheet.file_seen || !sheet.track_seen || sheet.file.empty()) return false;
    const track_mode* mode = nullptr;
    for (const track_mode& m : DATA_MODES)
        if (equal_ignoring_case(sheet.mode, m.name)) mode = &m;
    if (!mode) {
        reason = "the sheet's first track is not a data track (" + sheet.mode + ")";
        return false;
    }
    if (!equal_ignoring_case(sheet.file_type, "BINARY")) {
        reason = "the sheet's first track is not in a BINARY file (" + sheet.file_type + ")";
        return false;
    }
    const std::string directory = sheet.file[0] == '/' ? std::string() : directory_of(sheet_path);
    image = directory + sheet.file;
    struct stat info;
    if (lstat(image.c_str(), &info) != 0 && errno == ENOENT && sheet.file.find('/') == std::string::npos) {
        const std::string other = find_ignoring_case(directory.empty() ? "./" : directory, sheet.file);
        if (!other.empty()) image = directory + other;
    }
    layout.frame = mode->frame;
    layout.data_offset = mode->data_offset;
    layout.start = sheet.start_frames * mode->frame;
    return true;
}

// CUE sheet: text lines of a keyword and its fields, separated by spaces or tabs,
// ending in LF, CR LF or CR, in UTF-8 (or any 8-bit encoding) after an optional
// byte-order mark, or in UTF-16 after its byte-order mark. The lines read:
//   FILE "Game (Track 1).bin" BINARY    the first file (a name without blanks may go
//                                       unquoted), relative to the sheet's directory
//   TRACK 01 MODE1/2352                 its first track, which must hold data
//   INDEX 01 00:00:00                   where that track starts in the file, in
//                                       minutes, seconds and frames (75 a second)
// Every other line is blank or begins with a keyword a sheet may hold (REM, TITLE, the
// CD-TEXT fields, ...), whatever follows it. A file whose first line does not is no
// sheet; a later line that the reader cannot take is named in the reason, with its
// number. A sheet of several sessions ("REM SESSION 02") is read for the last one's
// first data track. The sheet is read in blocks, whatever its length.
#include "disc/cue_sheet.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "disc/descriptor_file.h"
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
// The sheet's own keywords, then those of CD-TEXT.
const char* const KEYWORDS[] = {
    "REM",      "CATALOG",  "CDTEXTFILE", "FILE",      "FLAGS",     "INDEX",     "ISRC",   "PERFORMER",
    "POSTGAP",  "PREGAP",   "SONGWRITER", "TITLE",     "TRACK",     "ARRANGER",  "COMPOSER", "MESSAGE",
    "DISC_ID",  "GENRE",    "TOC_INFO1",  "TOC_INFO2", "UPC_EAN",   "SIZE_INFO", "LANGUAGE", "LANGUAGE_MAP",
};

// What the sheet has told so far: its files, and its tracks, each in its file and its
// session ("REM SESSION 02" starts the second).
struct cue_file {
    std::string name, type;
};
struct cue_track {
    size_t file = 0;
    std::string mode;
    uint64_t index1 = 0;  // where it starts in its file, in frames (no INDEX 01: at 0)
    uint64_t pregap = 0;  // frames of PREGAP before it, not in the file
    unsigned session = 1;
};
constexpr size_t MOST_TRACKS = 99;

struct sheet_reading {
    std::vector<cue_file> files;
    std::vector<cue_track> tracks;
    unsigned session = 1;
    bool not_a_sheet = false;
    unsigned line_number = 0, lines_taken = 0;
    std::string bad_line;  // what is wrong with a line that cannot be taken
    bool done() const { return not_a_sheet || !bad_line.empty() || tracks.size() > MOST_TRACKS; }
};

// A line the reader cannot take: in a file that is a sheet so far, named with its
// number; in one whose first line it is, the file is no sheet.
void cannot_take(sheet_reading& sheet, const std::string& line, const char* why) {
    if (sheet.lines_taken == 0) {
        sheet.not_a_sheet = true;
        return;
    }
    const std::string shown = printable_name(line.substr(0, 60)) + (line.size() > 60 ? "..." : "");
    sheet.bad_line = "line " + std::to_string(sheet.line_number) + " of the sheet " + why + ": " + shown;
}

// A position of minutes, seconds and frames (75 a second), in frames.
bool read_position(const std::string& field, uint64_t& frames_out) {
    unsigned minutes = 0, seconds = 0, frames = 0;
    char end = 0;
    if (std::sscanf(field.c_str(), "%u:%u:%u%c", &minutes, &seconds, &frames, &end) != 3 || seconds >= 60 ||
        frames >= 75)
        return false;
    frames_out = (uint64_t(minutes) * 60 + seconds) * 75 + frames;
    return true;
}

void read_line(const std::string& line, sheet_reading& sheet) {
    ++sheet.line_number;
    // The keyword is the line's first word of letters, digits and '_'; whatever follows
    // is its fields (a comment may hold anything, a NUL byte too).
    size_t at = 0;
    while (at < line.size() && blank(line[at])) ++at;
    const size_t start = at;
    while (at < line.size() && (isalnum(static_cast<unsigned char>(line[at])) || line[at] == '_')) ++at;
    const std::string keyword = line.substr(start, at - start);
    if (keyword.empty() && at == line.size()) return;
    bool known = false;
    for (const char* k : KEYWORDS) known = known || equal_ignoring_case(keyword, k);
    if (!known) return cannot_take(sheet, line, "begins with no keyword of a sheet");
    ++sheet.lines_taken;
    const char* const no_position = "has no position of minutes, seconds and frames";
    if (equal_ignoring_case(keyword, "FILE")) {
        cue_file file;
        file.name = next_field(line, at);
        file.type = next_field(line, at);
        sheet.files.push_back(file);
    } else if (equal_ignoring_case(keyword, "TRACK")) {
        if (sheet.files.empty()) return cannot_take(sheet, line, "has a track before any FILE");
        cue_track track;
        track.file = sheet.files.size() - 1;
        next_field(line, at);
        track.mode = next_field(line, at);
        track.session = sheet.session;
        sheet.tracks.push_back(track);
    } else if (equal_ignoring_case(keyword, "INDEX") && !sheet.tracks.empty()) {
        if (std::atoi(next_field(line, at).c_str()) != 1) return;
        if (!read_position(next_field(line, at), sheet.tracks.back().index1)) return cannot_take(sheet, line, no_position);
    } else if (equal_ignoring_case(keyword, "PREGAP") && !sheet.tracks.empty()) {
        if (!read_position(next_field(line, at), sheet.tracks.back().pregap)) return cannot_take(sheet, line, no_position);
    } else if (equal_ignoring_case(keyword, "REM")) {
        const std::string what = next_field(line, at);
        const int session = std::atoi(next_field(line, at).c_str());
        if (equal_ignoring_case(what, "SESSION") && session >= 1 && session <= 99) sheet.session = unsigned(session);
    }
}

// The sheet's text, a character after another, as UTF-8 bytes: the file's bytes, or
// its UTF-16 code units (a surrogate pair as one character) after their byte-order mark.
class sheet_text {
public:
    explicit sheet_text(const input_file& file) : file_(file), block_(65536) {}

    // The next byte of text; false at the end of the file.
    bool next(char& c) {
        if (pending_at_ < pending_.size()) {
            c = pending_[pending_at_++];
            return true;
        }
        if (!started_) start();
        if (!utf16_) return next_byte(c);
        uint32_t unit = 0;
        if (!next_unit(unit)) return false;
        if (unit >= 0xD800 && unit < 0xDC00) {
            uint32_t low = 0;
            if (next_unit(low) && low >= 0xDC00 && low < 0xE000) unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        }
        encode(unit);
        c = pending_[pending_at_++];
        return true;
    }

private:
    void start() {
        started_ = true;
        uint8_t mark[3] = {};
        const int64_t got = read_at(file_, 0, mark, 3, nullptr);
        if (got >= 3 && std::memcmp(mark, "\xEF\xBB\xBF", 3) == 0) {
            offset_ = 3;
        } else if (got >= 2 && ((mark[0] == 0xFF && mark[1] == 0xFE) || (mark[0] == 0xFE && mark[1] == 0xFF))) {
            utf16_ = true;
            big_endian_ = mark[0] == 0xFE;
            offset_ = 2;
        }
    }
    bool next_byte(char& c) {
        if (at_ == length_) {
            const int64_t got = read_at(file_, offset_, reinterpret_cast<uint8_t*>(block_.data()), block_.size(), nullptr);
            if (got <= 0) return false;
            offset_ += uint64_t(got);
            at_ = 0;
            length_ = size_t(got);
        }
        c = block_[at_++];
        return true;
    }
    bool next_unit(uint32_t& unit) {
        char a = 0, b = 0;
        if (!next_byte(a) || !next_byte(b)) return false;
        const uint32_t first = uint8_t(a), second = uint8_t(b);
        unit = big_endian_ ? first << 8 | second : second << 8 | first;
        return true;
    }
    void encode(uint32_t unit) {
        pending_.clear();
        pending_at_ = 0;
        if (unit < 0x80) {
            pending_.push_back(char(unit));
        } else if (unit < 0x800) {
            pending_.push_back(char(0xC0 | unit >> 6));
            pending_.push_back(char(0x80 | (unit & 0x3F)));
        } else if (unit < 0x10000) {
            pending_.push_back(char(0xE0 | unit >> 12));
            pending_.push_back(char(0x80 | ((unit >> 6) & 0x3F)));
            pending_.push_back(char(0x80 | (unit & 0x3F)));
        } else {
            pending_.push_back(char(0xF0 | unit >> 18));
            pending_.push_back(char(0x80 | ((unit >> 12) & 0x3F)));
            pending_.push_back(char(0x80 | ((unit >> 6) & 0x3F)));
            pending_.push_back(char(0x80 | (unit & 0x3F)));
        }
    }

    const input_file& file_;
    std::vector<char> block_;
    uint64_t offset_ = 0;
    size_t at_ = 0, length_ = 0;
    bool started_ = false, utf16_ = false, big_endian_ = false;
    std::string pending_;
    size_t pending_at_ = 0;
};

// Reads the lines of the file until the sheet has told where its first track starts, or
// shows it is none.
void read_lines(const input_file& file, sheet_reading& sheet) {
    sheet_text text(file);
    std::string line;
    line.reserve(LONGEST_LINE_KEPT);
    bool after_cr = false;
    for (char c; text.next(c);) {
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
    read_line(line, sheet);
}

}  // namespace

namespace {

const track_mode* data_mode(const std::string& name) {
    for (const track_mode& m : DATA_MODES)
        if (equal_ignoring_case(name, m.name)) return &m;
    return nullptr;
}

// The disc's sector number of the first sector of a later session's track, as a drive
// would show it: the sheet's files laid end to end, a track's PREGAP before it, and
// between two sessions the first session's lead-out (6,750 sectors; 2,250 after a later
// one) and the next one's lead-in (4,500). 0 when a file before it cannot be measured.
uint64_t disc_sector_of(const sheet_reading& sheet, size_t chosen, const std::string& sheet_path) {
    uint64_t cursor = 0;
    unsigned session = 1;
    for (size_t f = 0; f <= sheet.tracks[chosen].file; ++f) {
        const cue_track* first = nullptr;
        for (const cue_track& t : sheet.tracks)
            if (t.file == f) {
                first = &t;
                break;
            }
        if (!first) continue;
        if (first->session > session) {
            cursor += (session == 1 ? 6750 : 2250) + 4500;
            session = first->session;
        }
        cursor += first->pregap;
        if (f == sheet.tracks[chosen].file) return cursor + sheet.tracks[chosen].index1;
        input_file file;
        open_failure failure;
        const std::string path = file_beside(sheet_path, sheet.files[f].name);
        if (!open_input_file(path, file, failure)) return 0;
        const track_mode* mode = data_mode(first->mode);
        cursor += file.length / (mode ? mode->frame : 2352);
        close_input_file(file);
    }
    return 0;
}

}  // namespace

bool read_cue_sheet(const input_file& file, const std::string& sheet_path, std::string& image, disc_layout& layout,
                    std::string& reason) {
    reason.clear();
    sheet_reading sheet;
    read_lines(file, sheet);
    if (sheet.not_a_sheet) return false;
    if (!sheet.bad_line.empty()) {
        reason = sheet.bad_line;
        return false;
    }
    if (sheet.tracks.empty() || sheet.files[sheet.tracks[0].file].name.empty()) return false;
    // A disc of one session shows its first track; of several, the last session's first
    // data track.
    unsigned last_session = 1;
    for (const cue_track& t : sheet.tracks) last_session = std::max(last_session, t.session);
    size_t chosen = 0;
    if (last_session > 1) {
        chosen = sheet.tracks.size();
        for (size_t i = 0; i < sheet.tracks.size() && chosen == sheet.tracks.size(); ++i)
            if (sheet.tracks[i].session == last_session && data_mode(sheet.tracks[i].mode)) chosen = i;
        if (chosen == sheet.tracks.size()) {
            reason = "the sheet's last session holds no data track";
            return false;
        }
    }
    const cue_track& track = sheet.tracks[chosen];
    const cue_file& track_file = sheet.files[track.file];
    const track_mode* mode = data_mode(track.mode);
    if (!mode) {
        reason = "the sheet's first track is not a data track (" + track.mode + ")";
        return false;
    }
    if (!equal_ignoring_case(track_file.type, "BINARY")) {
        reason = "the sheet's first track is not in a BINARY file (" + track_file.type + ")";
        return false;
    }
    image = file_beside(sheet_path, track_file.name);
    layout.frame = mode->frame;
    layout.data_offset = mode->data_offset;
    layout.start = track.index1 * mode->frame;
    layout.first_sector = last_session > 1 ? disc_sector_of(sheet, chosen, sheet_path) : 0;
    return true;
}

// CUE sheet: text lines of a keyword and its fields, separated by spaces or tabs,
// ending in LF, CR LF or CR, in UTF-8 (or any 8-bit encoding) after an optional
// byte-order mark, or in UTF-16 after its byte-order mark. The lines read:
//   FILE "Game (Track 1).bin" BINARY    the first file (a name without blanks may go
//                                       unquoted), relative to the sheet's directory
//   TRACK 01 MODE1/2352                 its first track: the first that holds data is
//                                       read
//   INDEX 01 00:00:00                   where that track starts in the file, in
//                                       minutes, seconds and frames (75 a second)
// Every other line is blank or begins with a keyword a sheet may hold (REM, TITLE, the
// CD-TEXT fields, ...), whatever follows it. A file whose first line does not is no
// sheet; a later line that the reader cannot take is named in the reason, with its
// number. The sheet's first data track is read (audio tracks may come before it), and
// of a sheet of several sessions ("REM SESSION 02"), the last one's. A file is known for a sheet by its first line, then read whole, up
// to the length of any descriptor.
#include "disc/read/cue_sheet.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "disc/read/descriptor_file.h"
#include "disc/read/name_match.h"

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
    {"MODE1/2048", SECTOR, 0},
    {"MODE1/2352", RAW_FRAME, MODE1_DATA_AT},
    {"MODE2/2352", RAW_FRAME, MODE2_DATA_AT},
    {"MODE2/2336", MODE2_FRAME, MODE2_FRAME_DATA_AT},
    {"CDI/2352", RAW_FRAME, MODE2_DATA_AT},
    {"MODE2/2048", SECTOR, 0},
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
    unsigned number = 0;
    std::string mode;
    uint64_t index1 = 0;  // where it starts in its file, in frames (no INDEX 01: at 0)
    bool has_index0 = false;
    uint64_t index0 = 0;  // where its pregap in the file starts (INDEX 00)
    unsigned index1_line = 0, index0_line = 0;
    uint64_t pregap = 0;  // frames of PREGAP before it, not in the file
    unsigned session = 1;
};
constexpr size_t MOST_TRACKS = 99;

struct sheet_reading {
    std::vector<cue_file> files;
    std::vector<cue_track> tracks;
    unsigned session = 1;
    bool session_named = false;  // a REM SESSION line was read
    bool not_a_sheet = false;
    unsigned line_number = 0, lines_taken = 0;
    std::string bad_line;  // what is wrong with a line that cannot be taken
    bool done() const { return not_a_sheet || !bad_line.empty(); }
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

// The keywords whose fields are read: a line of one of them cut short would be misread
// (a long comment is only passed over).
bool fields_are_read(const std::string& keyword) {
    for (const char* k : {"FILE", "TRACK", "INDEX", "PREGAP"})
        if (equal_ignoring_case(keyword, k)) return true;
    return false;
}

// The keyword is the line's first word of letters, digits and '_', after any blanks;
// whatever follows is its fields (a comment may hold anything, a NUL byte too). `at` is
// left after it, and `indent` holds the blanks before it.
std::string keyword_of(const std::string& line, size_t& at, std::string* indent = nullptr) {
    at = 0;
    while (at < line.size() && blank(line[at])) ++at;
    if (indent) *indent = line.substr(0, at);
    const size_t start = at;
    while (at < line.size() && (isalnum(static_cast<unsigned char>(line[at])) || line[at] == '_')) ++at;
    return line.substr(start, at - start);
}

void read_line(const std::string& line, bool cut, sheet_reading& sheet) {
    ++sheet.line_number;
    size_t at = 0;
    const std::string keyword = keyword_of(line, at);
    if (keyword.empty() && at == line.size() && !cut) return;
    bool known = false;
    for (const char* k : KEYWORDS) known = known || equal_ignoring_case(keyword, k);
    if (!known) return cannot_take(sheet, line, "begins with no keyword of a sheet");
    ++sheet.lines_taken;
    if (cut && fields_are_read(keyword)) {
        const std::string why = "is longer than a sheet's line can be (at most " + std::to_string(LONGEST_LINE_KEPT) +
                                " bytes)";
        return cannot_take(sheet, line, why.c_str());
    }
    const char* const no_position = "has no position of minutes, seconds and frames";
    if (equal_ignoring_case(keyword, "FILE")) {
        if (sheet.files.size() == MOST_TRACKS) return cannot_take(sheet, line, "names more files than a disc has tracks (99)");
        cue_file file;
        file.name = next_field(line, at);
        file.type = next_field(line, at);
        if (file.name.empty()) return cannot_take(sheet, line, "names no file");
        sheet.files.push_back(file);
    } else if (equal_ignoring_case(keyword, "TRACK")) {
        if (sheet.files.empty()) return cannot_take(sheet, line, "has a track before any FILE");
        if (sheet.tracks.size() == MOST_TRACKS) return cannot_take(sheet, line, "has more tracks than a disc (99)");
        cue_track track;
        track.file = sheet.files.size() - 1;
        track.number = unsigned(std::atoi(next_field(line, at).c_str()));
        track.mode = next_field(line, at);
        track.session = sheet.session;
        sheet.tracks.push_back(track);
    } else if (equal_ignoring_case(keyword, "INDEX") && !sheet.tracks.empty()) {
        cue_track& track = sheet.tracks.back();
        const int index = std::atoi(next_field(line, at).c_str());
        if (index > 1) return;
        if (!read_position(next_field(line, at), index == 1 ? track.index1 : track.index0))
            return cannot_take(sheet, line, no_position);
        (index == 1 ? track.index1_line : track.index0_line) = sheet.line_number;
        if (index == 0) track.has_index0 = true;
    } else if (equal_ignoring_case(keyword, "PREGAP") && !sheet.tracks.empty()) {
        if (!read_position(next_field(line, at), sheet.tracks.back().pregap)) return cannot_take(sheet, line, no_position);
    } else if (equal_ignoring_case(keyword, "REM")) {
        const std::string what = next_field(line, at);
        const int session = std::atoi(next_field(line, at).c_str());
        if (!equal_ignoring_case(what, "SESSION") || session < 1 || session > 99) return;
        // Sessions follow one another on the disc: one out of order would be read as the last.
        if ((sheet.session_named || !sheet.tracks.empty()) && unsigned(session) <= sheet.session) {
            const std::string why = "starts session " + std::to_string(session) + " after session " +
                                    std::to_string(sheet.session);
            return cannot_take(sheet, line, why.c_str());
        }
        sheet.session = unsigned(session);
        sheet.session_named = true;
    }
}

// The sheet's text, a character after another, as UTF-8 bytes: the file's bytes, or
// its UTF-16 code units (a surrogate pair as one character) after their byte-order mark.
// A surrogate without its other half is U+FFFD, and never takes the unit after it.
class sheet_text {
public:
    sheet_text(const uint8_t* bytes, size_t length) : bytes_(bytes), length_(length) {
        if (length >= 3 && std::memcmp(bytes, "\xEF\xBB\xBF", 3) == 0) {
            at_ = 3;
        } else if (length >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF))) {
            utf16_ = true;
            big_endian_ = bytes[0] == 0xFE;
            at_ = 2;
        }
    }

    // The next byte of text; false at the end.
    bool next(char& c) {
        if (pending_at_ < pending_.size()) {
            c = pending_[pending_at_++];
            return true;
        }
        if (!utf16_) {
            if (at_ == length_) return false;
            c = char(bytes_[at_++]);
            return true;
        }
        uint32_t unit = 0;
        if (!next_unit(unit)) return false;
        if (unit >= 0xD800 && unit < 0xDC00) {
            const size_t high_end = at_;
            uint32_t low = 0;
            if (next_unit(low) && low >= 0xDC00 && low < 0xE000) {
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
            } else {
                at_ = high_end;
                unit = REPLACEMENT;
            }
        } else if (unit >= 0xDC00 && unit < 0xE000) {
            unit = REPLACEMENT;
        }
        encode(unit);
        c = pending_[pending_at_++];
        return true;
    }

private:
    static constexpr uint32_t REPLACEMENT = 0xFFFD;

    bool next_unit(uint32_t& unit) {
        if (length_ - at_ < 2) return false;
        const uint32_t first = bytes_[at_], second = bytes_[at_ + 1];
        at_ += 2;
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

    const uint8_t* bytes_;
    size_t length_, at_ = 0;
    bool utf16_ = false, big_endian_ = false;
    std::string pending_;
    size_t pending_at_ = 0;
};

// Reads the lines of the text until the sheet has told where its first track starts, or
// shows it is none. With `first_only`, the first line that is not blank alone: whether
// the text begins as a sheet.
void read_lines(const uint8_t* bytes, size_t length, sheet_reading& sheet, bool first_only = false) {
    sheet_text text(bytes, length);
    std::string line;
    line.reserve(LONGEST_LINE_KEPT);
    bool after_cr = false, cut = false;
    for (char c; text.next(c);) {
        if (c == '\n' && after_cr) {
            after_cr = false;
            continue;
        }
        after_cr = c == '\r';
        if (c == '\n' || c == '\r') {
            read_line(line, cut, sheet);
            line.clear();
            cut = false;
            if (sheet.done() || (first_only && sheet.lines_taken > 0)) return;
        } else if (line.size() < LONGEST_LINE_KEPT) {
            line.push_back(c);
        } else {
            cut = true;
        }
    }
    read_line(line, cut, sheet);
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
// one) and the next one's lead-in (4,500). False, with `reason`, when a file before it
// cannot be measured.
bool disc_sector_of(const sheet_reading& sheet, size_t chosen, const std::string& sheet_path, uint64_t& sector,
                    std::string& reason) {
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
        if (f == sheet.tracks[chosen].file) {
            sector = cursor + sheet.tracks[chosen].index1;
            return true;
        }
        input_file file;
        open_failure failure;
        const std::string path = file_beside(sheet_path, sheet.files[f].name);
        if (!open_input_file(path, file, failure)) {
            reason = printable_name(path) + ": " +
                     (failure.kind.empty() ? system_error_text(failure.error) : failure.kind.c_str()) +
                     " (the last session's sectors are counted after the files before it)";
            return false;
        }
        const track_mode* mode = data_mode(first->mode);
        cursor += file.length / (mode ? mode->frame : RAW_FRAME);
        close_input_file(file);
    }
    return false;
}

// The first bytes a sheet is known by: its first line's keyword lies in them.
constexpr size_t SHEET_HEAD = 4096;

}  // namespace

bool read_cue_sheet(const input_file& file, const std::string& sheet_path, disc_description& out, std::string& reason) {
    reason.clear();
    {
        const std::vector<uint8_t> head = head_of(file, SHEET_HEAD);
        sheet_reading first;
        read_lines(head.data(), head.size(), first, true);
        if (first.not_a_sheet || first.lines_taken == 0) return false;
    }
    std::vector<uint8_t> text;
    if (!read_descriptor(file, "CUE sheet", text, reason)) return false;
    sheet_reading sheet;
    read_lines(text.data(), text.size(), sheet);
    if (sheet.not_a_sheet) return false;
    if (!sheet.bad_line.empty()) {
        reason = sheet.bad_line;
        return false;
    }
    if (sheet.tracks.empty()) return false;
    for (const cue_file& f : sheet.files) out.files.push_back(file_beside(sheet_path, f.name));
    // A disc of one session shows its first track; of several, the last session's first
    // data track.
    unsigned last_session = 1;
    for (const cue_track& t : sheet.tracks) last_session = std::max(last_session, t.session);
    size_t chosen = sheet.tracks.size();
    for (size_t i = 0; i < sheet.tracks.size() && chosen == sheet.tracks.size(); ++i)
        if (sheet.tracks[i].session == last_session && data_mode(sheet.tracks[i].mode)) chosen = i;
    if (chosen == sheet.tracks.size()) {
        reason = last_session > 1 ? "the sheet's last session holds no data track" : "the sheet holds no data track";
        return false;
    }
    for (const cue_file& f : sheet.files) out.track_files.push_back(file_beside(sheet_path, f.name));
    for (const cue_track& t : sheet.tracks) {
        const track_mode* mode = data_mode(t.mode);
        medium_track m;
        m.number = t.number;
        m.audio = !mode;
        m.frame = mode ? mode->frame : RAW_FRAME;
        m.file = t.file;
        m.start = t.index1 * m.frame;
        m.pregap = t.has_index0 && t.index0 < t.index1 ? (t.index1 - t.index0) * m.frame : 0;
        m.session = t.session;
        m.has_pregap_index = t.has_index0;
        m.pregap_index = t.index0 * m.frame;
        m.index_line = t.index1_line;
        m.pregap_line = t.index0_line;
        out.tracks.push_back(m);
    }
    out.data_track = chosen;
    out.sessions = last_session;
    const cue_track& track = sheet.tracks[chosen];
    const cue_file& track_file = sheet.files[track.file];
    const track_mode* mode = data_mode(track.mode);
    if (!equal_ignoring_case(track_file.type, "BINARY")) {
        reason = "the sheet's data track is not in a BINARY file (" + track_file.type + ")";
        return false;
    }
    out.image = file_beside(sheet_path, track_file.name);
    out.layout.frame = mode->frame;
    out.layout.data_offset = mode->data_offset;
    out.layout.start = track.index1 * mode->frame;
    out.layout.first_sector = 0;
    // The data track ends where the next track of its file begins, its pregap with it.
    if (chosen + 1 < sheet.tracks.size() && sheet.tracks[chosen + 1].file == track.file) {
        const cue_track& next = sheet.tracks[chosen + 1];
        const uint64_t next_start = next.has_index0 ? next.index0 : next.index1;
        out.layout.track_sectors = next_start > track.index1 ? next_start - track.index1 : 0;
    }
    return last_session == 1 || disc_sector_of(sheet, chosen, sheet_path, out.layout.first_sector, reason);
}

namespace {

// The line again for the new image, or as it was.
struct rewriting {
    const std::vector<std::string>& names;
    size_t data_track;  // in the sheet's order
    uint64_t frames;
    size_t files = 0, tracks = 0, data_file = SIZE_MAX;
};

std::string rewritten_line(const std::string& line, rewriting& r) {
    size_t at = 0;
    std::string indent;
    const std::string keyword = keyword_of(line, at, &indent);
    if (equal_ignoring_case(keyword, "FILE")) {
        next_field(line, at);
        const std::string rest = line.substr(at);
        const std::string name = r.files < r.names.size() ? r.names[r.files] : "";
        ++r.files;
        return indent + "FILE \"" + name + "\"" + (rest.empty() || blank(rest[0]) ? "" : " ") + rest;
    }
    if (equal_ignoring_case(keyword, "TRACK") && ++r.tracks == r.data_track + 1) r.data_file = r.files;
    // The tracks after the data track in its file move with it.
    if (!equal_ignoring_case(keyword, "INDEX") || r.files != r.data_file || r.tracks <= r.data_track + 1 || r.frames == 0)
        return line;
    const std::string number = next_field(line, at);
    uint64_t position = 0;
    if (!read_position(next_field(line, at), position)) return line;
    return indent + keyword + " " + number + " " + position_text(position + r.frames) + line.substr(at);
}

}  // namespace

std::string position_text(uint64_t frames) {
    char text[32];
    std::snprintf(text, sizeof text, "%02llu:%02llu:%02llu", static_cast<unsigned long long>(frames / 75 / 60),
                  static_cast<unsigned long long>(frames / 75 % 60), static_cast<unsigned long long>(frames % 75));
    return text;
}

std::string rewrite_cue_sheet(const std::vector<uint8_t>& bytes, const std::vector<std::string>& names, size_t data_track,
                              uint64_t frames) {
    std::string decoded, out;
    sheet_text text(bytes.data(), bytes.size());
    for (char c; text.next(c);) decoded.push_back(c);
    // Every line ends as the first one does.
    const size_t first_end = decoded.find_first_of("\r\n");
    const std::string ending = first_end == std::string::npos                ? "\n"
                               : decoded.compare(first_end, 2, "\r\n") == 0 ? "\r\n"
                                                                             : decoded.substr(first_end, 1);
    rewriting r{names, data_track, frames};
    for (size_t at = 0; at < decoded.size();) {
        size_t end = decoded.find_first_of("\r\n", at);
        if (end == std::string::npos) end = decoded.size();
        out += rewritten_line(decoded.substr(at, end - at), r) + ending;
        at = end + (decoded.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return out;
}

// CCD file (CloneCD): text in sections, "[CloneCD]" first, lines of KEY=VALUE. The
// image is the IMG file of the same name beside it, raw 2,352-byte sectors of every
// track (the subchannel lies in a SUB file of its own, not read). The lines read:
//   [TRACK 1]      a track's section
//   MODE=1         0 audio, 1 MODE1, 2 MODE2
//   INDEX 1=0      the sector where the track starts, in the image
// The first data track is read.
#include "disc/read/ccd_image.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "disc/read/descriptor_file.h"
#include "disc/read/name_match.h"

namespace {

std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Where the text begins after a byte-order mark and blank lines, when it begins with
// "[CloneCD]"; npos otherwise.
size_t ccd_start(const std::vector<uint8_t>& text) {
    size_t at = 0;
    if (text.size() >= 3 && std::memcmp(text.data(), "\xEF\xBB\xBF", 3) == 0) at = 3;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n')) ++at;
    if (text.size() - at < 9 || !equal_ignoring_case(std::string(text.begin() + long(at), text.begin() + long(at) + 9), "[CloneCD]"))
        return std::string::npos;
    return at;
}

// Blanks and blank lines before the section, at most.
constexpr size_t CCD_HEAD = 4096;

}  // namespace

bool read_ccd_descriptor(const input_file& file, const std::string& descriptor, disc_description& out,
                         std::string& reason) {
    reason.clear();
    if (ccd_start(head_of(file, CCD_HEAD)) == std::string::npos) return false;
    std::vector<uint8_t> text;
    if (!read_descriptor(file, "CCD file", text, reason)) return false;
    size_t at = ccd_start(text);

    // Every track's section, in order; the [Disc] section's number of sessions.
    struct ccd_track {
        unsigned number = 0;
        int mode = -1;
        long index0 = -1, index1 = -1;
    };
    std::vector<ccd_track> tracks;
    bool in_track = false, in_disc = false;
    while (at < text.size()) {
        size_t end = at;
        while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
        const std::string line = trimmed(std::string(text.begin() + long(at), text.begin() + long(end)));
        at = end + 1;
        if (line.empty()) continue;
        if (line[0] == '[') {
            in_track = line.size() > 7 && equal_ignoring_case(line.substr(0, 7), "[TRACK ");
            in_disc = equal_ignoring_case(line, "[Disc]");
            if (in_track) {
                tracks.emplace_back();
                tracks.back().number = unsigned(std::strtoul(line.c_str() + 7, nullptr, 10));
            }
            continue;
        }
        const size_t equals = line.find('=');
        if (equals == std::string::npos || (!in_track && !in_disc)) continue;
        const std::string key = trimmed(line.substr(0, equals)), value = trimmed(line.substr(equals + 1));
        if (in_disc && equal_ignoring_case(key, "Sessions")) out.sessions = unsigned(std::strtoul(value.c_str(), nullptr, 10));
        if (!in_track) continue;
        if (equal_ignoring_case(key, "MODE")) tracks.back().mode = std::atoi(value.c_str());
        if (equal_ignoring_case(key, "INDEX 0")) tracks.back().index0 = std::strtol(value.c_str(), nullptr, 10);
        if (equal_ignoring_case(key, "INDEX 1")) tracks.back().index1 = std::strtol(value.c_str(), nullptr, 10);
    }
    long index1 = -1;
    for (const ccd_track& t : tracks) {
        if (t.index1 < 0) continue;
        medium_track m;
        m.number = t.number;
        m.audio = t.mode == 0;
        m.frame = RAW_FRAME;
        m.start = uint64_t(t.index1) * RAW_FRAME;
        m.pregap = t.index0 >= 0 && t.index0 < t.index1 ? uint64_t(t.index1 - t.index0) * RAW_FRAME : 0;
        out.tracks.push_back(m);
        if (index1 < 0 && (t.mode == 1 || t.mode == 2)) {
            index1 = t.index1;
            out.data_track = out.tracks.size() - 1;
        }
    }
    if (index1 < 0) {
        reason = "the CCD file names no data track";
        return false;
    }
    out.image = sibling_with_extension(descriptor, ".img");
    // The subchannel's file is the medium's too, though it is not read.
    out.files = {out.image, sibling_with_extension(descriptor, ".sub")};
    out.track_files = {out.image};
    out.layout.start = uint64_t(index1) * RAW_FRAME;
    out.layout.frame = RAW_FRAME;
    out.layout.data_offset = 0;
    return true;
}

// CCD file (CloneCD): text in sections, "[CloneCD]" first, lines of KEY=VALUE. The
// image is the IMG file of the same name beside it, raw 2,352-byte sectors of every
// track (the subchannel lies in a SUB file of its own, not read). The lines read:
//   [TRACK 1]      a track's section
//   MODE=1         0 audio, 1 MODE1, 2 MODE2
//   INDEX 1=0      the sector where the track starts, in the image
// The first data track is read.
#include "disc/ccd_image.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "disc/descriptor_file.h"
#include "disc/name_match.h"

namespace {

constexpr size_t LONGEST_CCD = 1 << 20;  // a CCD file is a few kilobytes

std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

bool read_ccd_descriptor(const input_file& file, const std::string& descriptor, std::string& image,
                         disc_layout& layout, std::string& reason) {
    reason.clear();
    std::vector<char> text(LONGEST_CCD);
    const int64_t got = read_at(file, 0, reinterpret_cast<uint8_t*>(text.data()), text.size(), nullptr);
    if (got <= 0) return false;
    text.resize(size_t(got));
    size_t at = 0;
    if (got >= 3 && std::memcmp(text.data(), "\xEF\xBB\xBF", 3) == 0) at = 3;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n')) ++at;
    if (text.size() - at < 9 || !equal_ignoring_case(std::string(text.data() + at, 9), "[CloneCD]")) return false;

    bool in_track = false, data_track = false;
    long index1 = -1;
    auto finish_track = [&]() {
        if (in_track && data_track && index1 >= 0) return true;
        in_track = data_track = false;
        index1 = -1;
        return false;
    };
    while (at < text.size()) {
        size_t end = at;
        while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
        const std::string line = trimmed(std::string(text.data() + at, end - at));
        at = end + 1;
        if (line.empty()) continue;
        if (line[0] == '[') {
            if (finish_track()) break;
            in_track = line.size() > 7 && equal_ignoring_case(line.substr(0, 7), "[TRACK ");
            continue;
        }
        if (!in_track) continue;
        const size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        const std::string key = trimmed(line.substr(0, equals)), value = trimmed(line.substr(equals + 1));
        if (equal_ignoring_case(key, "MODE")) data_track = value == "1" || value == "2";
        if (equal_ignoring_case(key, "INDEX 1")) index1 = std::strtol(value.c_str(), nullptr, 10);
    }
    if (!finish_track()) {
        reason = "the CCD file names no data track";
        return false;
    }
    image = sibling_with_extension(descriptor, ".img");
    layout.start = uint64_t(index1) * RAW_FRAME;
    layout.frame = RAW_FRAME;
    layout.data_offset = 0;
    return true;
}

// What the tests of disc images share: the tools that read them (isoinfo, the tests'
// own checker of raw sectors), the sheets as the tests read them, and archives whose
// every change shows in one entry alone.
#pragma once

#include <array>
#include <cstdio>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "archive_builder.h"

namespace e2e {

constexpr size_t SECTOR = 2048;

// mm:ss:ff of a sector, 75 frames a second.
inline std::string position(uint64_t sector) {
    char text[32];
    std::snprintf(text, sizeof text, "%02llu:%02llu:%02llu", static_cast<unsigned long long>(sector / 75 / 60),
                  static_cast<unsigned long long>(sector / 75 % 60), static_cast<unsigned long long>(sector % 75));
    return text;
}

inline sample::bytes bytes_of(const std::string& text) { return sample::bytes(text.begin(), text.end()); }

// What a command prints on its standard output.
inline std::string output_of(const std::string& command) {
    std::string text;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return text;
    std::array<char, 4096> buffer;
    for (size_t got; (got = fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0;) text.append(buffer.data(), got);
    return text;
}

struct listed {
    uint64_t sector, size;
};
// The files of an image's root and DATA directories as isoinfo lists them (the Joliet
// names with `joliet`), by name without the version.
inline std::map<std::string, listed> iso_listing(const std::string& image, bool joliet) {
    const std::string text = output_of("isoinfo -l " + std::string(joliet ? "-J " : "") + "-i '" + image + "'");
    std::map<std::string, listed> files;
    const std::regex line(R"(\s(\d+) \w{3} +\d+ \d{4} \[ *(\d+) \d+\]  (\S+?)(;1)? *$)");
    std::smatch m;
    std::istringstream lines(text);
    for (std::string l; std::getline(lines, l);)
        if (std::regex_search(l, m, line) && m[3] != "." && m[3] != "..")
            files[m[3]] = {std::stoull(m[2]), std::stoull(m[1])};
    return files;
}

inline uint64_t volume_size(const std::string& image) {
    const std::string text = output_of("isoinfo -d -i '" + image + "'");
    std::smatch m;
    return std::regex_search(text, m, std::regex(R"(Volume size is: (\d+))")) ? std::stoull(m[1]) : 0;
}

// An archive whose every entry is a small 8-bit picture (so that a change to one shows
// in no other), padded so that its last sector has `slack` bytes free.
inline sample::bytes archive_with_slack(size_t slack, size_t at_least = 0) {
    sample::archive a;
    for (int n = 0; n < sample::ENTRIES; ++n)
        a.records[n] = sample::standard_record(4, 2, 8, {0x7FFF, 0x001F, 0x03E0}, {0, 1, 2, 1, 0, 1, 2, 2});
    sample::bytes archive = a.build();
    archive.resize((std::max(archive.size(), at_least) / SECTOR + 2) * SECTOR - slack, 0);
    return archive;
}

// The tracks of a sheet as the test reads it: each FILE, and each track's mode and INDEX
// 00 and 01 positions in frames (INDEX 00 as 01 when it has none).
struct sheet_track {
    std::string file, mode;
    uint64_t index0 = 0, index1 = 0;
};
inline std::vector<sheet_track> sheet_tracks(const std::string& sheet) {
    std::vector<sheet_track> tracks;
    std::string file;
    std::istringstream lines(sheet);
    std::smatch m;
    const std::regex file_line(R"re(^FILE "(.*)" )re"), track_line(R"(^ *TRACK \d+ (\S+))"),
        index_line(R"(^ *INDEX 0([01]) (\d+):(\d+):(\d+))");
    bool index0 = false;
    for (std::string l; std::getline(lines, l);) {
        if (std::regex_search(l, m, file_line)) file = m[1];
        if (std::regex_search(l, m, track_line)) {
            tracks.push_back({file, m[1]});
            index0 = false;
        }
        if (!std::regex_search(l, m, index_line)) continue;
        const uint64_t at = (std::stoull(m[2]) * 60 + std::stoull(m[3])) * 75 + std::stoull(m[4]);
        if (m[1] == "0") {
            tracks.back().index0 = at;
            index0 = true;
        } else {
            tracks.back().index1 = at;
            if (!index0) tracks.back().index0 = at;
        }
    }
    return tracks;
}

// The raw sectors of a file, checked by the tests' own reader of ECMA-130 codes: every
// one's EDC and ECC, and its header's address from `base` on.
inline std::string raw_sector_faults(const std::string& file, uint32_t frame, uint64_t first, uint64_t count, uint64_t base) {
    return output_of("/usr/bin/python3 " TIVOKA_SOURCE_DIR "/tests/support/raw_sector_check.py '" + file + "' " +
                     std::to_string(frame) + " " + std::to_string(first) + " " + std::to_string(count) + " " +
                     std::to_string(base) + "; echo $?");
}

}  // namespace e2e

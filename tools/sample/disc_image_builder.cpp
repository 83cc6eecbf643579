#include "disc_image_builder.h"

#include <algorithm>
#include <cstdio>

namespace sample {

namespace {

constexpr size_t DATA = 2048, RAW = 2352;

uint8_t bcd(unsigned value) { return uint8_t((value / 10) << 4 | (value % 10)); }

// mm:ss:ff of a sector, 75 frames a second.
std::string position(size_t sector) {
    char text[32];
    std::snprintf(text, sizeof text, "%02zu:%02zu:%02zu", sector / (75 * 60), sector / 75 % 60, sector % 75);
    return text;
}

}  // namespace

bytes raw_data_track(const bytes& iso, int mode) {
    bytes out;
    const size_t sectors = (iso.size() + DATA - 1) / DATA;
    out.reserve(sectors * RAW);
    for (size_t s = 0; s < sectors; ++s) {
        out.push_back(0x00);
        out.insert(out.end(), 10, 0xFF);
        out.push_back(0x00);
        const size_t address = s + 150;  // sector 0 lies at 00:02:00
        out.push_back(bcd(unsigned(address / (75 * 60))));
        out.push_back(bcd(unsigned(address / 75 % 60)));
        out.push_back(bcd(unsigned(address % 75)));
        out.push_back(uint8_t(mode));
        if (mode == 2) {
            // File 0, channel 0, submode "data", coding 0; written twice.
            for (int copy = 0; copy < 2; ++copy) out.insert(out.end(), {0, 0, 0x08, 0});
        }
        const size_t start = s * DATA, end = std::min(iso.size(), start + DATA);
        out.insert(out.end(), iso.begin() + long(start), iso.begin() + long(end));
        out.resize(out.size() + DATA - (end - start), 0);
        out.resize((s + 1) * RAW, 0);  // error detection and correction codes
    }
    return out;
}

bytes audio_track(size_t sectors) {
    bytes out(sectors * RAW);
    for (size_t i = 0; i < out.size(); ++i) out[i] = uint8_t(i % 4 == 1 || i % 4 == 3 ? (i / 4) % 64 : 0);
    return out;
}

std::string cue_sheet(const std::string& bin, int mode, size_t data_sectors, size_t audio_sectors) {
    std::string sheet = "FILE \"" + bin + "\" BINARY\n";
    sheet += "  TRACK 01 MODE" + std::to_string(mode) + "/2352\n";
    sheet += "    INDEX 01 00:00:00\n";
    if (audio_sectors > 0) {
        sheet += "  TRACK 02 AUDIO\n";
        sheet += "    INDEX 01 " + position(data_sectors) + "\n";
    }
    return sheet;
}

}  // namespace sample

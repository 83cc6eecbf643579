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

namespace {

void put_both_endian32(bytes& out, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out[at + i] = uint8_t(value >> (8 * i));
        out[at + 7 - i] = uint8_t(value >> (8 * i));
    }
}

void put_both_endian16(bytes& out, size_t at, uint32_t value) {
    out[at] = out[at + 3] = uint8_t(value);
    out[at + 1] = out[at + 2] = uint8_t(value >> 8);
}

// A directory record (ECMA-119 9.1) at `at`; returns its length.
size_t put_record(bytes& out, size_t at, uint32_t extent, uint32_t size, uint8_t flags, const std::string& name,
                  uint8_t attribute_blocks = 0) {
    const size_t length = 33 + name.size() + (name.size() % 2 == 0 ? 1 : 0);
    out[at] = uint8_t(length);
    out[at + 1] = attribute_blocks;
    put_both_endian32(out, at + 2, extent);
    put_both_endian32(out, at + 10, size);
    out[at + 18] = 126;  // 2026, as years since 1900
    out[at + 19] = 12;
    out[at + 20] = 20;
    out[at + 25] = flags;
    put_both_endian16(out, at + 28, 1);
    out[at + 32] = uint8_t(name.size());
    std::copy(name.begin(), name.end(), out.begin() + long(at + 33));
    return length;
}

}  // namespace

bytes iso_image(const std::vector<iso_file>& files) {
    constexpr uint32_t ROOT_SECTOR = 18;
    bytes out(19 * DATA, 0);
    size_t at = ISO_ROOT;
    at += put_record(out, at, ROOT_SECTOR, DATA, 2, std::string(1, '\0'));
    at += put_record(out, at, ROOT_SECTOR, DATA, 2, std::string(1, '\1'));
    for (const iso_file& file : files) {
        std::vector<size_t> sizes = file.split;
        size_t rest = file.content.size();
        for (size_t size : sizes) rest -= size;
        sizes.push_back(rest);
        // The extents in the reverse order on the disc: the last part first.
        std::vector<uint32_t> first(sizes.size());
        size_t offset = file.content.size();
        for (size_t k = sizes.size(); k-- > 0;) {
            offset -= sizes[k];
            first[k] = uint32_t(out.size() / DATA);
            // An extended attribute record the reader must step over: bytes that are no
            // archive's.
            out.insert(out.end(), size_t(file.attribute_blocks) * DATA, uint8_t(0xA5));
            out.insert(out.end(), file.content.begin() + long(offset), file.content.begin() + long(offset + sizes[k]));
            out.resize((out.size() + DATA - 1) / DATA * DATA, 0);
        }
        for (size_t k = 0; k < sizes.size(); ++k)
            at += put_record(out, at, first[k], uint32_t(sizes[k]), k + 1 < sizes.size() ? 0x80 : 0, file.name,
                             file.attribute_blocks);
    }
    // The primary volume descriptor (ECMA-119 8.4) and the set terminator.
    bytes& pvd = out;
    const size_t d = ISO_DESCRIPTOR;
    pvd[d] = 1;
    std::copy_n("CD001", 5, pvd.begin() + long(d + 1));
    pvd[d + 6] = 1;
    std::fill_n(pvd.begin() + long(d + 8), 64, ' ');
    std::copy_n("TIVOKA_TEST", 11, pvd.begin() + long(d + 40));
    put_both_endian32(pvd, d + 80, uint32_t(out.size() / DATA));
    put_both_endian16(pvd, d + 120, 1);
    put_both_endian16(pvd, d + 124, 1);
    put_both_endian16(pvd, d + 128, DATA);
    put_record(pvd, d + 156, ROOT_SECTOR, DATA, 2, std::string(1, '\0'));
    pvd[d + 881] = 1;
    const size_t t = d + DATA;
    pvd[t] = 255;
    std::copy_n("CD001", 5, pvd.begin() + long(t + 1));
    pvd[t + 6] = 1;
    return out;
}

}  // namespace sample

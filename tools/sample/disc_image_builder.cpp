#include "disc_image_builder.h"

#include "disc/cd_sector.h"

#include <algorithm>
#include <cstdio>

namespace sample {

namespace {

constexpr size_t DATA = 2048, RAW = 2352;

// mm:ss:ff of a sector, 75 frames a second.
std::string position(size_t sector) {
    char text[32];
    std::snprintf(text, sizeof text, "%02zu:%02zu:%02zu", sector / (75 * 60), sector / 75 % 60, sector % 75);
    return text;
}

}  // namespace

bytes raw_data_track(const bytes& iso, int mode) {
    const size_t sectors = (iso.size() + DATA - 1) / DATA;
    bytes out(sectors * RAW);
    // File 0, channel 0, submode "data", coding 0.
    const uint8_t subheader[4] = {0, 0, 0x08, 0};
    uint8_t data[DATA];
    for (size_t s = 0; s < sectors; ++s) {
        const size_t start = s * DATA, end = std::min(iso.size(), start + DATA);
        std::fill(std::copy(iso.begin() + long(start), iso.begin() + long(end), data), data + DATA, 0);
        make_raw_sector(&out[s * RAW], s, mode, subheader, data);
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

bytes with_subchannel(const bytes& raw) {
    bytes out;
    for (size_t at = 0; at + 2352 <= raw.size(); at += 2352) {
        out.insert(out.end(), raw.begin() + long(at), raw.begin() + long(at + 2352));
        for (int i = 0; i < 96; ++i) out.push_back(uint8_t(0x40 | (i & 0x3F)));  // a subchannel that is no data
    }
    return out;
}

namespace {

void put_be(bytes& out, uint64_t value, int width) {
    for (int i = width - 1; i >= 0; --i) out.push_back(uint8_t(value >> (8 * i)));
}

void put_le(bytes& out, size_t at, uint64_t value, int width) {
    for (int i = 0; i < width; ++i) out[at + size_t(i)] = uint8_t(value >> (8 * i));
}

void put_chunk(bytes& out, const char* id, const bytes& data) {
    out.insert(out.end(), id, id + 4);
    put_be(out, data.size(), 4);
    out.insert(out.end(), data.begin(), data.end());
}

}  // namespace

bytes nrg_image(const bytes& track, uint32_t sector, uint8_t mode, int version, size_t pregap, bool audio_first,
                const bytes& audio_after) {
    const int width = version == 1 ? 4 : 8;
    bytes out(pregap, 0);
    const size_t start = out.size();
    out.insert(out.end(), track.begin(), track.end());
    const size_t data_end = out.size(), audio_pregap = 150 * 2352;
    if (!audio_after.empty()) {
        out.insert(out.end(), audio_pregap, 0);
        out.insert(out.end(), audio_after.begin(), audio_after.end());
    }
    const size_t chain = out.size();
    // The cue points: passed over by the reader, but there as in every NRG image.
    put_chunk(out, version == 1 ? "CUES" : "CUEX", bytes(3 * 8, 0));
    bytes dao(22, 0);
    const size_t tracks = 1 + (audio_first ? 1 : 0) + (audio_after.empty() ? 0 : 1);
    put_le(dao, 0, 22 + tracks * (12 + 6 + 3 * size_t(width)), 4);
    dao[20] = 1;
    dao[21] = uint8_t(tracks);
    auto put_track = [&](uint32_t size, uint8_t track_mode, uint64_t index0, uint64_t index1, uint64_t end) {
        dao.insert(dao.end(), 12, 0);  // ISRC
        put_be(dao, size, 2);
        dao.push_back(track_mode);
        dao.insert(dao.end(), 3, 0);
        put_be(dao, index0, width);
        put_be(dao, index1, width);
        put_be(dao, end, width);
    };
    if (audio_first) put_track(2352, 0x07, 0, 0, start);  // the pregap, as an audio track
    put_track(sector, mode, 0, start, data_end);
    if (!audio_after.empty()) put_track(2352, 0x07, data_end, data_end + audio_pregap, chain);
    put_chunk(out, version == 1 ? "DAOI" : "DAOX", dao);
    put_chunk(out, "END!", {});
    out.insert(out.end(), {'N', 'E', 'R', version == 1 ? uint8_t('O') : uint8_t('5')});
    put_be(out, chain, width);
    return out;
}

bytes mds_descriptor(uint32_t sector, uint64_t start, const std::string& mdf_name, bool audio_first) {
    const size_t sessions = 0x58, tracks = sessions + 24, count = audio_first ? 5 : 4;  // A0, A1, A2, the tracks
    const size_t names = tracks + count * 80, name = names + 16;
    bytes out(name + mdf_name.size() + 1, 0);
    std::copy_n("MEDIA DESCRIPTOR", 16, out.begin());
    out[16] = 1, out[17] = 5;  // version 1.5
    put_le(out, 20, 1, 2);     // one session
    put_le(out, 0x50, sessions, 4);
    put_le(out, sessions, uint32_t(-150), 4);
    put_le(out, sessions + 8, 1, 2);
    out[sessions + 10] = uint8_t(count);
    out[sessions + 11] = 3;
    put_le(out, sessions + 12, 1, 2);
    put_le(out, sessions + 14, audio_first ? 2 : 1, 2);
    put_le(out, sessions + 20, tracks, 4);
    size_t at = tracks;
    for (uint8_t point : {0xA0, 0xA1, 0xA2}) {
        out[at] = 0xA9;  // lead-in entries: no data of their own
        out[at + 4] = point;
        at += 80;
    }
    auto put_track = [&](uint8_t mode, uint8_t number, uint32_t size, uint64_t offset) {
        out[at] = mode;
        out[at + 1] = size == 2448 ? 8 : 0;
        out[at + 4] = number;
        put_le(out, at + 16, size, 2);
        put_le(out, at + 40, offset, 8);
        put_le(out, at + 48, 1, 4);
        put_le(out, at + 52, names, 4);
        at += 80;
    };
    if (audio_first) put_track(0xA9, 1, 2352, 0);
    put_track(0xAA, audio_first ? 2 : 1, sector, start);
    put_le(out, names, name, 4);
    std::copy(mdf_name.begin(), mdf_name.end(), out.begin() + long(name));
    return out;
}

std::string ccd_descriptor(int mode, size_t audio_sectors) {
    std::string ccd = "[CloneCD]\r\nVersion=3\r\n[Disc]\r\nTocEntries=4\r\nSessions=1\r\n[Session 1]\r\nPreGapMode=1\r\n";
    ccd += "[Entry 0]\r\nSession=1\r\nPoint=0xa0\r\n";
    int track = 1;
    if (audio_sectors) ccd += "[TRACK 1]\r\nMODE=0\r\nINDEX 1=0\r\n", track = 2;
    ccd += "[TRACK " + std::to_string(track) + "]\r\nMODE=" + std::to_string(mode) + "\r\n";
    if (audio_sectors) ccd += "INDEX 0=" + std::to_string(audio_sectors - 150) + "\r\n";
    ccd += "INDEX 1=" + std::to_string(audio_sectors) + "\r\n";
    return ccd;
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

bytes iso_image(const std::vector<iso_file>& files, uint32_t first_sector) {
    const uint32_t ROOT_SECTOR = first_sector + 18;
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
            first[k] = first_sector + uint32_t(out.size() / DATA);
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
    put_both_endian32(pvd, d + 80, first_sector + uint32_t(out.size() / DATA));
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

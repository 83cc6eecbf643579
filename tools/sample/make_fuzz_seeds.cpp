// Writes the seed corpus of the fuzz targets: one small archive per kind of record and
// the edge cases the tests pin down, as whole archives (DIR/archive/) and as single
// records in the record target's layout (DIR/record/: entry number in 2 bytes, its top
// bits asking for PNG files, the other frames and their animations, record length in 3, the record, then
// the overlay record), each also with its frames, as BMP and as PNG files. Given an ISO 9660 image, also the
// disc target's seeds (DIR/disc/: a byte choosing the form, then the image): the image
// itself, and its sectors as a MODE1 and a MODE2 BIN named by a CUE sheet; without one,
// the images fuzz/chd_seeds makes CHDs of (DIR/chd-source/).
#include <cstdio>
#include <string>
#include <vector>

#include "archive_builder.h"
#include "disc_image_builder.h"
#include "overlay_records.h"
#include "pictures.h"

using namespace sample;

namespace {

struct seed {
    std::string name;
    int n;
    bytes record;
    bytes overlay;  // for portraits
};

bytes overlay_frames(uint8_t count, const part& p1, const part& p2) {
    bytes f1(size_t(p1.w) * p1.h * count, 0), f2(size_t(p2.w) * p2.h, 0);
    for (size_t i = 0; i < f1.size(); ++i) f1[i] = uint8_t(i % 5 == 0 ? 0 : 100 + i % 50);
    for (size_t i = 0; i < f2.size(); ++i) f2[i] = uint8_t(i % 3 == 0 ? 0 : 200 + i % 50);
    return overlay_record(count, f1, f2);
}

bytes sheet(uint32_t rows, int frames, part p1, part p2) {
    bytes f1(size_t(p1.w) * p1.h * frames, 7), f2(size_t(p2.w) * p2.h * frames, 9);
    return sheet_record(p1, p2, gradient(288, rows, 200), f1, f2, ramp_palette(3));
}

std::vector<seed> seeds() {
    const part p1{4, 6, 10, 8}, p2{8, 9, 6, 5};
    return {
        {"eight-bit-odd-width", 0, standard_record(5, 3, 8, ramp_palette(1), gradient(5, 3, 200)), {}},
        {"four-bit-odd-width", 48, standard_record(7, 4, 4, sixteen_colours(2), pack_nibbles(stripes(7, 4, 2, 16))), {}},
        {"direct-colour", 56, direct_record(3, 2, colour_gradient(3, 2)), {}},
        {"short-palette", 57, standard_record(4, 4, 8, sixteen_colours(3), gradient(4, 4, 250)), {}},
        {"palette-too-long", 58, standard_record(2, 2, 8, words(257, 1), bytes(4, 1)), {}},
        {"pixels-too-large", 59, standard_record(600, 600, 8, {}, {}), {}},
        {"direct-too-large", 60, direct_record(320, 321, {}), {}},
        {"screen", 152, screen_record(sixteen_colours(4), pack_nibbles(stripes(320, 240, 20, 16))), {}},
        {"sheet-144-4", 700, sheet(144, 4, {250, 100, 45, 5}, {16, 24, 10, 10}), {}},
        {"sheet-512-3", 926, sheet(512, 3, {200, 240, 30, 20}, {210, 250, 25, 30}), {}},
        {"sheet-144-3", 927, sheet(144, 3, {255, 255, 5, 4}, {0, 0, 5, 4}), {}},
        {"portrait-shift-up", 1183, portrait_record(24, 20, p1, p2, 0xFE, ramp_palette(5), gradient(24, 20, 180)),
         overlay_frames(2, p1, p2)},
        {"portrait-no-frames", 1437, portrait_record(24, 20, p1, p2, 0x00, ramp_palette(6), gradient(24, 20, 180)),
         overlay_frames(0, p1, p2)},
        {"portrait-wide", 1210, portrait_record(2000, 80, {3, 255, 200, 10}, p2, 0x80, {}, {}),
         overlay_frames(1, {3, 255, 200, 10}, p2)},
    };
}

bool write(const std::string& path, const bytes& content) {
    if (write_file(path, content)) return true;
    std::fprintf(stderr, "make_fuzz_seeds: cannot write %s\n", path.c_str());
    return false;
}

}  // namespace

// The disc target's input: the byte that chooses the form, then the image.
bool write_disc_seed(const std::string& path, uint8_t form, const bytes& image) {
    bytes seed = {form};
    seed.insert(seed.end(), image.begin(), image.end());
    return write(path, seed);
}

// The image on its own and as the BIN of a MODE1 and a MODE2 sheet.
bool write_image_seeds(const std::string& disc, const std::string& name, const bytes& iso) {
    return write_disc_seed(disc + name + "-iso", 0, iso) && write_disc_seed(disc + name + "-mode1", 1, raw_data_track(iso, 1)) &&
           write_disc_seed(disc + name + "-mode2", 3, raw_data_track(iso, 2));
}

// An ASCII text as UTF-16, little-endian, after its byte-order mark.
std::string utf16(const std::string& ascii) {
    std::string out = "\xFF\xFE";
    for (char c : ascii) out += std::string(1, c) + '\0';
    return out;
}

// CUE sheets' texts, beside the harness's own disc.bin, disc.iso and the FIFO fifo.bin.
bool write_sheet_seeds(const std::string& disc) {
    using namespace std::string_literals;
    const std::pair<const char*, std::string> sheets[] = {
        {"sheet-plain", "FILE \"disc.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"s},
        {"sheet-tabs-cr", "\xEF\xBB\xBFREM x\rFILE\tdisc.BIN\tBINARY\r\tTRACK\t01\tMODE2/2352\r\t\tINDEX\t01\t00:00:00\r"s},
        {"sheet-iso", "REM \0 made by hand\nFILE \"disc.iso\" BINARY\nTRACK 01 MODE1/2048\nINDEX 01 00:00:00\n"s},
        {"sheet-fifo", "FILE \"fifo.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n"s},
        {"sheet-pregap", "FILE \"disc.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 00 00:00:00\nINDEX 01 00:00:16\n"s},
        {"sheet-audio", "FILE \"disc.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 MODE1/2352\n"s},
        {"toc", "CD_ROM\nTRACK MODE1\nDATAFILE \"fifo.bin\"\n"s},
        {"sheet-cd-text", "ARRANGER \"a\"\nTOC_INFO1 \"t\"\nFILE \"C:\\rips\\disc.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n"s},
        {"sheet-utf16", utf16("FILE disc.bin BINARY\nTRACK 01 MODE1/2352\n")},
        {"sheet-bad-line", "FILE \"disc.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEKS 01 00:00:00\n"s},
        {"sheet-sessions", "REM SESSION 01\nFILE disc.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nREM SESSION 02\n"
                           "FILE disc.iso BINARY\nTRACK 02 MODE1/2048\nPREGAP 00:02:00\nINDEX 01 00:00:00\n"s},
        {"ccd", ccd_descriptor(1, 0)},
        {"ccd-after-audio", ccd_descriptor(2, 16)},
    };
    for (const auto& [name, text] : sheets)
        if (!write_disc_seed(disc + name, 2, bytes(text.begin(), text.end()))) return false;
    // MDS files, beside the same images: one names the ISO image, one its own MDF.
    return write_disc_seed(disc + "mds-iso", 2, mds_descriptor(2048, 0, "disc.iso")) &&
           write_disc_seed(disc + "mds-mdf", 2, mds_descriptor(2352, 0, "*.mdf")) &&
           write_disc_seed(disc + "mds-sub", 2, mds_descriptor(2448, 0, "*.mdf", true));
}

// Images that hold their track table themselves, or none: NRG images of both versions,
// a bare BIN after a pregap, an ISO image whose file has an extended attribute record,
// and a CHD header.
bool write_track_table_seeds(const std::string& disc, const bytes& iso, const iso_file& plain) {
    const bytes raw = raw_data_track(iso, 1);
    bytes pregap(150 * 2352, 0);
    pregap.insert(pregap.end(), raw.begin(), raw.end());
    iso_file with_attributes = plain;
    with_attributes.attribute_blocks = 1;
    const std::string chd = "MComprHD";
    return write_disc_seed(disc + "nrg1", 0, nrg_image(iso, 2048, 0x00, 1, 150 * 2048)) &&
           write_disc_seed(disc + "nrg2-raw", 0, nrg_image(raw, 2352, 0x05, 2, 150 * 2352, true)) &&
           write_disc_seed(disc + "nrg2-subchannel", 0, nrg_image(with_subchannel(raw), 2448, 0x11, 2, 0)) &&
           write_disc_seed(disc + "bin-after-pregap", 0, pregap) &&
           write_disc_seed(disc + "attributes", 0, iso_image({with_attributes})) &&
           write_disc_seed(disc + "chd", 0, bytes(chd.begin(), chd.end()));
}

// The images chdman makes the CHD seeds of (fuzz/chd_seeds): DIR/chd-source/ holds a
// MODE1 and a MODE2 BIN with their sheets, and a MODE1 one followed by an audio track.
bool write_chd_sources(const std::string& dir, const bytes& iso) {
    const size_t sectors = iso.size() / 2048;
    bytes mixed = raw_data_track(iso, 1);
    const bytes audio = audio_track(20);
    mixed.insert(mixed.end(), audio.begin(), audio.end());
    const struct {
        std::string name;
        bytes bin;
        std::string sheet;
    } sources[] = {{"mode1", raw_data_track(iso, 1), cue_sheet("mode1.bin", 1, sectors)},
                   {"mode2", raw_data_track(iso, 2), cue_sheet("mode2.bin", 2, sectors)},
                   {"mixed", mixed, cue_sheet("mixed.bin", 1, sectors, 20)}};
    for (const auto& s : sources)
        if (!write(dir + "/" + s.name + ".bin", s.bin) || !write(dir + "/" + s.name + ".cue", bytes(s.sheet.begin(), s.sheet.end())))
            return false;
    return true;
}

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: make_fuzz_seeds DIR [ISO] (DIR/archive, DIR/record, DIR/disc and DIR/chd-source must exist)\n");
        return 2;
    }
    const std::string disc = std::string(argv[1]) + "/disc/";
    if (argc == 3) {
        const bytes iso = read_file(argv[2]);
        if (iso.empty()) {
            std::fprintf(stderr, "make_fuzz_seeds: cannot read %s\n", argv[2]);
            return 1;
        }
        if (!write_image_seeds(disc, "xorriso", iso)) return 1;
    } else {
        archive small;
        for (auto& record : small.records) record.clear();
        small.records[0] = standard_record(5, 3, 8, ramp_palette(1), gradient(5, 3, 200));
        const iso_file plain{"CG.KWZ;1", small.build()};
        iso_file other_file{"A;1", bytes(10, 1)}, in_extents{"cg.kwz;1", plain.content};
        in_extents.split = {2048, 4096};
        if (!write_image_seeds(disc, "plain", iso_image({plain})) ||
            !write_image_seeds(disc, "extents", iso_image({other_file, in_extents})) || !write_sheet_seeds(disc) ||
            !write_track_table_seeds(disc, iso_image({plain}), plain) ||
            !write_chd_sources(std::string(argv[1]) + "/chd-source", iso_image({plain})))
            return 1;
    }
    const std::string dir = argv[1];
    for (const seed& s : seeds()) {
        // The other entries share one record that gives no file, so each run is quick.
        archive a;
        for (auto& record : a.records) record.clear();
        a.records[s.n == 1 ? 2 : 1] = archive::too_large_for_anything();
        a.records[s.n] = s.record;
        if (!s.overlay.empty()) a.records[PORTRAIT_OVERLAYS[size_t(s.n - FIRST_PORTRAIT)]] = s.overlay;
        a.share_record_of(s.n == 1 ? 2 : 1);
        bytes one;
        put_be16(one, uint32_t(s.n));
        put_be24(one, uint32_t(s.record.size()));
        one.insert(one.end(), s.record.begin(), s.record.end());
        one.insert(one.end(), s.overlay.begin(), s.overlay.end());
        if (!write(dir + "/archive/" + s.name, a.build()) || !write(dir + "/record/" + s.name, one)) return 1;
        // The same record with its other frames (bit 14 of the entry number), and as
        // PNG files (bit 15).
        one[0] |= 0x40;
        if (!write(dir + "/record/" + s.name + "-frames", one)) return 1;
        one[0] |= 0x80;
        if (!write(dir + "/record/" + s.name + "-frames-png", one)) return 1;
        // With their animations too (bit 13).
        one[0] |= 0x20;
        if (!write(dir + "/record/" + s.name + "-animated", one)) return 1;
    }
    // A truncated archive: the header and half the index.
    bytes cut = archive().build();
    cut.resize(112 + 6000);
    return write(dir + "/archive/truncated-index", cut) ? 0 : 1;
}

// Standard image records: 8-bit, 4-bit and direct colour, and what the pass leaves in
// its buffers from one entry to the next.
#include <gtest/gtest.h>

#include "archive_builder.h"
#include "bitmap_check.h"
#include "fixtures.h"
#include "pictures.h"
#include "tool_runner.h"

using namespace e2e;
using sample::bytes;
using sample::words;

namespace {

words word_picture(int width, int height) {
    words out;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) out.push_back(sample::colour(x * 5 % 32, y * 9 % 32, (x + 2 * y) % 32));
    return out;
}

struct run_output {
    run_result result;
    std::vector<std::string> files;
    std::map<std::string, bytes> contents;
};

run_output run_archive(const sample::archive& a) {
    tool_run t;
    t.put_archive(a.build());
    run_output out{t.run({"D"}), t.standard_files(), {}};
    for (const auto& name : out.files) out.contents[name] = t.output(name);
    return out;
}

TEST(PinnedBitmaps, DirectColourThreeByTwo) {
    sample::archive a;
    a.records[0] = sample::direct_record(3, 2, {0x7FFF, 0x001F, 0x7C00, 0x8000, 0x03E0, 0x1234});
    run_output out = run_archive(a);
    const bytes expected = {
        'B', 'M', 78, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,         // file header
        40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0,      // size, width, height, planes, bits
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,        // compression, image size, resolution
        0, 0, 0, 0, 0, 0, 0, 0,                                // colours used, important
        0, 0, 0, 0, 0xF8, 0, 0x20, 0x88, 0xA0, 0, 0, 0,        // bottom row: 8000 03E0 1234, pad
        0xF8, 0xF8, 0xF8, 0, 0, 0xF8, 0xF8, 0, 0, 0, 0, 0,     // top row: 7FFF 001F 7C00, pad
    };
    EXPECT_EQ(out.result.status, 0);
    EXPECT_TRUE(same_file(out.contents["CGKWZ000.BMP"], expected));
}

TEST(PinnedBitmaps, FourBitTwoByTwoWithShortPalette) {
    sample::archive a;
    a.records[1] = sample::standard_record(2, 2, 4, {0x0000, 0x7C00, 0x03E0, 0x001F}, {0x12, 0x3F});
    run_output out = run_archive(a);
    bytes expected = {'B', 'M', 126, 0, 0, 0, 0, 0, 0, 0, 118, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0,
                      1, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0};
    bytes palette = {0, 0, 0, 0, 0xF8, 0, 0, 0, 0, 0xF8, 0, 0, 0, 0, 0xF8, 0};
    palette.resize(64, 0);  // entries 4-15 are still zero this early in the run
    expected.insert(expected.end(), palette.begin(), palette.end());
    for (uint8_t b : {0x3F, 0, 0, 0, 0x12, 0, 0, 0}) expected.push_back(b);
    EXPECT_TRUE(same_file(out.contents["CGKWZ001.BMP"], expected));
}

// 3 x 2 pixels: each row padded with one zero byte; the palette's entries beyond the
// record's three are the zeros of the start of the run.
TEST(PinnedBitmaps, EightBitThreeByTwo) {
    sample::archive a;
    a.records[2] = sample::standard_record(3, 2, 8, {0x7C00, 0x03E0, 0x1234}, {0, 1, 2, 2, 1, 0});
    run_output out = run_archive(a);
    bytes expected = {'B', 'M', 0x3E, 4, 0, 0, 0, 0, 0, 0, 0x36, 4, 0, 0,  // 1,086 bytes, pixels at 1,078
                      40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 8, 0,      // size, width, height, planes, bits
                      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,        // compression, image size, resolution
                      0, 1, 0, 0, 0, 0, 0, 0};                              // 256 colours used, important 0
    for (uint8_t b : {0xF8, 0, 0, 0, 0, 0xF8, 0, 0, 0x20, 0x88, 0xA0, 0}) expected.push_back(b);
    expected.resize(1078, 0);  // entries 3-255
    for (uint8_t b : {2, 1, 0, 0, 0, 1, 2, 0}) expected.push_back(b);  // bottom row first
    EXPECT_TRUE(same_file(out.contents["CGKWZ002.BMP"], expected));
}

// Every kind at widths that need every amount of row padding, including odd 4-bit
// widths, which are repacked so each row starts on a high nibble.
TEST(StandardImages, WidthsHeightsAndDepthsDecode) {
    struct shape {
        int n, width, height, depth;
    } shapes[] = {
        {0, 1, 3, 8},  {1, 2, 2, 8},  {2, 3, 5, 8},   {3, 4, 1, 8},   {48, 5, 3, 8},  {49, 288, 144, 8},
        {50, 1, 4, 4}, {51, 2, 3, 4}, {52, 3, 4, 4},  {53, 5, 2, 4},  {54, 9, 6, 4},  {55, 320, 240, 4},
        {56, 8, 1, 4}, {57, 1, 1, 24}, {58, 2, 3, 24}, {59, 3, 2, 24}, {60, 5, 4, 24}, {61, 320, 240, 24},
    };
    sample::archive a;
    a.unused_index_byte = 0xA5;  // byte 4 of every index entry is never consulted
    std::map<int, e2e::picture> expected;
    for (const shape& s : shapes) {
        if (s.depth == 24) {
            words pixels = word_picture(s.width, s.height);
            a.records[s.n] = sample::direct_record(s.width, s.height, pixels);
            expected[s.n] = direct_picture(s.width, s.height, pixels);
            continue;
        }
        unsigned colours = s.depth == 8 ? 256 : 16;
        words palette = skewed_palette(colours, unsigned(s.n));
        bytes indices = asymmetric(s.width, s.height, colours);
        bytes stored = s.depth == 8 ? indices : sample::pack_nibbles(indices);
        a.records[s.n] = sample::standard_record(s.width, s.height, s.depth, palette, stored);
        expected[s.n] = indexed_picture(s.width, s.height, palette, indices);
    }
    run_output out = run_archive(a);
    EXPECT_EQ(out.result.out, full_countdown());
    EXPECT_EQ(out.result.status, 0);
    EXPECT_EQ(out.files.size(), std::size(shapes));
    for (const shape& s : shapes) {
        SCOPED_TRACE(bmp_name(s.n));
        const bytes& file = out.contents[bmp_name(s.n)];
        if (s.depth == 24)
            EXPECT_TRUE(direct_bmp_matches(file, expected[s.n]));
        else
            EXPECT_TRUE(indexed_bmp_matches(file, s.depth == 8 ? 256 : 16, expected[s.n]));
    }
}

// Only the first palette-count entries are replaced; the rest stay from earlier
// records and are written too. Direct-colour images leave the palette alone.
TEST(StandardImages, PaletteResidueCarriesOver) {
    words full = skewed_palette(256, 1), sixteen = skewed_palette(16, 2), four = skewed_palette(4, 3);
    bytes every_index(256);
    for (int i = 0; i < 256; ++i) every_index[i] = uint8_t(255 - i);
    sample::archive a;
    a.records[0] = sample::standard_record(16, 16, 8, full, every_index);
    a.records[1] = sample::standard_record(16, 16, 8, sixteen, every_index);
    a.records[2] = sample::direct_record(1, 1, {0x1234});
    a.records[3] = sample::standard_record(16, 16, 8, {}, every_index);
    a.records[48] = sample::standard_record(16, 2, 4, four, sample::pack_nibbles(asymmetric(16, 2, 16)));

    palette_table table;
    table.load(full);
    table.load(sixteen);
    picture after_sixteen = indexed_picture(16, 16, table.words, every_index);
    table.load(four);
    picture after_four = indexed_picture(16, 2, table.words, asymmetric(16, 2, 16));

    run_output out = run_archive(a);
    EXPECT_TRUE(indexed_bmp_matches(out.contents["CGKWZ001.BMP"], 256, after_sixteen));
    EXPECT_TRUE(indexed_bmp_matches(out.contents["CGKWZ003.BMP"], 256, after_sixteen));
    EXPECT_TRUE(indexed_bmp_matches(out.contents["CGKWZ030.BMP"], 16, after_four));
    // The palette bytes themselves: entry 16 of CGKWZ001 comes from entry 0's palette.
    const bytes& file = out.contents["CGKWZ001.BMP"];
    rgb entry16{file.at(54 + 64 + 2), file.at(54 + 64 + 1), file.at(54 + 64)};
    EXPECT_EQ(entry16, colour_of(full[16]));
    EXPECT_EQ(file.at(54 + 64 + 3), 0);
}

// What a record does not overwrite stays from the records before it.
TEST(StandardImages, RecordBufferResidue) {
    bytes sixteen_pixels = asymmetric(4, 4, 200);
    words palette = skewed_palette(256, 4);
    sample::archive a;
    a.records[0] = sample::standard_record(4, 4, 8, {}, sixteen_pixels);  // no palette: all residue
    a.records[1] = {};  // size 0: entry 0's record is decoded again
    a.records[2] = sample::standard_record(4, 4, 8, {}, bytes(sixteen_pixels.rbegin(), sixteen_pixels.rend()));
    a.records[2].resize(8 + 8);  // short: the last eight pixels are still entry 0's
    a.records[49] = sample::standard_record(4, 4, 8, palette, sixteen_pixels);
    // An offset far past the end of the file, up to where a 32-bit seek would fail:
    // nothing is read, and no picture is made of what the buffer still holds.
    a.forced[50] = {0xFFFFFFF0u, 16};
    a.forced[51] = {0x7FFFFFFFu, 100};

    bytes mixed(sixteen_pixels.rbegin(), sixteen_pixels.rbegin() + 8);
    mixed.insert(mixed.end(), sixteen_pixels.begin() + 8, sixteen_pixels.end());
    words zero_palette(256, 0);

    run_output out = run_archive(a);
    const std::string length = std::to_string(a.build().size());
    EXPECT_EQ(entry_lines(out.result.err), "tivoka: CGKWZ032.BMP to CGKWZ033.BMP not written: the archive ends before "
                                           "their records (archive " + length + " bytes)\n");
    EXPECT_EQ(out.result.status, 1);
    EXPECT_TRUE(same_file(out.contents["CGKWZ001.BMP"], out.contents["CGKWZ000.BMP"]));
    EXPECT_TRUE(indexed_bmp_matches(out.contents["CGKWZ000.BMP"], 256, indexed_picture(4, 4, zero_palette, sixteen_pixels)));
    EXPECT_TRUE(indexed_bmp_matches(out.contents["CGKWZ002.BMP"], 256, indexed_picture(4, 4, zero_palette, mixed)));
    EXPECT_EQ(out.contents.count("CGKWZ032.BMP"), 0u);
    EXPECT_EQ(out.contents.count("CGKWZ033.BMP"), 0u);
}

// A record that would need more than the buffers hold writes no file and says why;
// the pass goes on and ends as usual.
TEST(StandardImages, OversizeRecordsAreSkipped) {
    const std::string palette = "palette count above 256", past_end = "data runs past the end of the record buffer",
                      too_large = "image does not fit the pixel buffer";
    struct {
        int n;
        bytes record;
        std::string reason;  // empty: the record fits and is written
    } cases[] = {
        {0, sample::standard_record(2, 2, 8, words(257, 0x1F), bytes(4, 1)), palette},
        {1, sample::standard_record(2, 2, 4, words(65535, 0x1F), bytes(2, 1)), palette},
        {2, sample::standard_record(2, 2, 8, words(256, 0x1F), bytes(4, 1)), ""},
        {3, sample::standard_record(410, 410, 8, {}, {}), past_end},
        {48, sample::standard_record(600, 600, 8, {}, {}), too_large},
        {49, sample::standard_record(65535, 65535, 4, {}, {}), too_large},
        {50, sample::standard_record(320, 321, 24, {}, {}), too_large},
        {51, sample::direct_record(320, 300, {}), past_end},   // fits the pixel buffer, not the record
        {52, sample::direct_record(320, 240, word_picture(320, 240)), ""},
        {53, sample::standard_record(2, 1, 24, words(65535, 0x7C00), {}), ""},  // depth 24 ignores the count
    };
    sample::archive a;
    std::string expected_err;
    std::vector<std::string> expected_files;
    for (const auto& c : cases) {
        a.records[c.n] = c.record;
        if (c.reason.empty())
            expected_files.push_back(bmp_name(c.n));
        else
            expected_err += skipped(c.n, c.reason);
    }
    run_output out = run_archive(a);
    EXPECT_EQ(out.result.out, full_countdown());
    EXPECT_EQ(entry_lines(out.result.err), collapsed(expected_err));
    EXPECT_EQ(out.result.status, 0);
    EXPECT_EQ(out.files, expected_files);
    EXPECT_TRUE(direct_bmp_matches(out.contents[bmp_name(52)], direct_picture(320, 240, word_picture(320, 240))));
}

// A size beyond the record buffer reads only what fits.
TEST(StandardImages, OversizeIndexEntryReadsWhatFits) {
    bytes pixels = asymmetric(400, 417, 256);  // 166,800 bytes: the record fills the buffer
    sample::archive a;
    a.records[0] = sample::standard_record(400, 417, 8, {}, pixels);
    a.records[0].resize(200000, 0xEE);  // the file goes on past the buffer
    a.forced[1] = {112 + 1551 * 8, 0xFFFFFF};
    run_output out = run_archive(a);
    EXPECT_EQ(out.result.status, 0);
    EXPECT_TRUE(indexed_bmp_matches(out.contents["CGKWZ000.BMP"], 256, indexed_picture(400, 417, words(256, 0), pixels)));
    EXPECT_TRUE(same_file(out.contents["CGKWZ001.BMP"], out.contents["CGKWZ000.BMP"]));
}

TEST(StandardImages, NamesAreThreeUpperCaseHexDigits) {
    sample::archive a;
    for (int n : {10, 171, 1550}) a.records[n] = sample::standard_record(1, 1, 8, {}, {1});
    run_output out = run_archive(a);
    EXPECT_EQ(out.files, (std::vector<std::string>{"CGKWZ00A.BMP", "CGKWZ0AB.BMP", "CGKWZ60E.BMP"}));
}

}  // namespace

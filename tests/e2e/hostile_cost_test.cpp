// What a hostile file sets costs nothing: descriptors of any length, files with no line
// end, pictures whose headers or streams claim gigabytes, a disc whose file system
// claims more than the image holds. Each is answered with a line that names its fault,
// within a bound of time and memory that an honest input of its kind needs, and no file
// of the user's medium is ever written over. The same tests hold honest inputs that the
// readers once misread: a UTF-16 sheet with a lone surrogate, a drive-relative path, a
// sheet whose last words look like an NRG footer.
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "archive_builder.h"
#include "bitmap_check.h"
#include "disc_image_builder.h"
#include "disc_support.h"
#include "pack_support.h"
#include "tool_runner.h"

namespace fs = std::filesystem;
using namespace e2e;
using sample::bytes;

namespace {

// What a slow machine must still meet: every answer here takes well under a second and
// a few megabytes on this one (the figures are in the project's notes).
constexpr double MOST_SECONDS = 20;
constexpr long MOST_KIB = 256 * 1024;

void expect_cheap(const run_result& r) {
    EXPECT_LT(r.seconds, MOST_SECONDS);
    EXPECT_GT(r.peak_kib, 0);
    EXPECT_LT(r.peak_kib, MOST_KIB);
}

bytes text(const std::string& s) { return bytes(s.begin(), s.end()); }

// A file of `length` bytes that begins with `head`, the rest zeros the file system
// need not store.
void write_sparse(const std::string& path, const std::string& head, uint64_t length) {
    std::ofstream(path, std::ios::binary) << head;
    fs::resize_file(path, length);
}

bytes one_image_archive() {
    sample::archive a;
    a.records[0] = sample::standard_record(2, 1, 8, {0x7FFF}, {0, 0});
    return a.build();
}

class HostileCosts : public ::testing::Test {
protected:
    void SetUp() override {
        if (under_wine()) GTEST_SKIP() << "Windows mounts disc images itself";
    }
};

// A medium the tool refuses: one line naming the fault, nothing written, cheaply.
TEST_F(HostileCosts, DescriptorsAndFilesOfAnyLength) {
    const std::string sheet_head = "FILE \"game.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n";
    std::string many_files;
    for (int i = 0; i < 300; ++i) many_files += "FILE \"f" + std::to_string(i) + ".bin\" BINARY\n";
    std::string file_lines;  // 44 MB of them
    while (file_lines.size() < 44'000'000) file_lines += "FILE \"game.bin\" BINARY\n";
    struct {
        std::string name, head;
        uint64_t length;  // 0: the head alone
        std::string reason;
    } cases[] = {
        {"zeros.bin", "", uint64_t(8) << 30, NEITHER},
        {"no-line-end.cue", "REM", uint64_t(1) << 30,
         "the CUE sheet is 1073741824 bytes long, longer than any CUE sheet (at most 512 KiB)"},
        {"file-lines.cue", file_lines, 0,
         "the CUE sheet is " + std::to_string(file_lines.size()) + " bytes long, longer than any CUE sheet (at most 512 KiB)"},
        {"many-files.cue", many_files, 0,
         "line 100 of the sheet names more files than a disc has tracks (99): FILE \"f99.bin\" BINARY"},
        {"huge.ccd", "[CloneCD]\r\n", uint64_t(1) << 30,
         "the CCD file is 1073741824 bytes long, longer than any CCD file (at most 512 KiB)"},
        {"huge.mds", std::string("MEDIA DESCRIPTOR") + std::string(72, '\0'), uint64_t(1) << 30,
         "the MDS file is 1073741824 bytes long, longer than any MDS file (at most 512 KiB)"},
        {"long-line.cue", "FILE \"" + std::string(5000, 'a') + ".bin\" BINARY\n", 0,
         "line 1 of the sheet is longer than a sheet's line can be (at most 4160 bytes): FILE \"" + std::string(54, 'a') +
             "..."},
        {"no-name.cue", "FILE \"\" BINARY\n  TRACK 01 MODE1/2352\n", 0, "line 1 of the sheet names no file: FILE \"\" BINARY"},
        {"sessions.cue", "REM SESSION 09\n" + sheet_head + "REM SESSION 02\n" + sheet_head, 0,
         "line 5 of the sheet starts session 2 after session 9: REM SESSION 02"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tool_run t;
        t.measure_memory();
        const std::string path = t.root() + "/" + c.name;
        write_sparse(path, c.head, c.length ? c.length : c.head.size());
        t.map_drive('D', path);
        const run_result r = t.run({"D"});
        EXPECT_EQ(r.out, "file open error![D:\\CG.KWZ]\n");
        EXPECT_EQ(r.err, said_of(path, c.reason));
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(t.output_files().empty());
        expect_cheap(r);
    }
}

// Honest sheets that were misread: each reads the disc exactly as its directory.
TEST_F(HostileCosts, SheetsOnceMisread) {
    tool_run reference;
    const std::string archive = sample_archive(reference);
    const auto expected = directory_run(archive);
    const bytes bin = sample::raw_data_track(sample::iso_image({{"CG.KWZ;1", sample::read_file(archive)}}), 1);
    const std::string plain = "FILE \"game.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n";
    // UTF-16 (little-endian) after its mark; a lone high surrogate ends the first line.
    std::string lone = "\xFF\xFE";
    for (char c : "REM " + std::string("\x01", 1) + "\n" + plain) lone += c == '\x01' ? std::string("\x00\xD8", 2) : std::string(1, c) + '\0';
    struct {
        std::string what, sheet;
    } cases[] = {
        {"a lone surrogate before a line end", lone},
        {"a drive-relative path", "FILE \"C:game.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"},
        {"last words that end as an NRG footer", plain + "REM NEROv1.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tool_run t;
        t.measure_memory();
        const std::string discs = t.root() + "/discs";
        fs::create_directory(discs);
        sample::write_file(discs + "/game.bin", bin);
        sample::write_file(discs + "/game.cue", text(c.sheet));
        // A decoy where the current directory would take the drive-relative path.
        sample::write_file(t.current_dir() + "/C:game.bin", text("not a disc"));
        t.map_drive('D', discs + "/game.cue");
        const run_result r = t.run({"D"});
        fs::remove(t.current_dir() + "/C:game.bin");
        expect_as_directory_run(t, r, expected);
        expect_cheap(r);
    }
}

// Disc images whose file system says what the image does not hold.
TEST_F(HostileCosts, FileSystemsThatClaimTooMuch) {
    const bytes archive = one_image_archive();
    const size_t first_file = sample::ISO_ROOT + 2 * 34;
    bytes no_first_record = sample::iso_image({{"CG.KWZ;1", archive}});
    no_first_record[sample::ISO_ROOT] = 0;
    tool_run t;
    t.measure_memory();
    const std::string dir = t.root() + "/images";
    fs::create_directory(dir);
    sample::write_file(dir + "/no-first-record.iso", no_first_record);
    t.map_drive('D', dir + "/no-first-record.iso");
    run_result r = t.run({"D"});
    EXPECT_EQ(r.err, said_of(dir + "/no-first-record.iso", "the root directory does not begin with its own record"));
    EXPECT_EQ(r.status, 1);

    // A later session reckoned after a first file that is missing names that file.
    const std::string sheet = "REM SESSION 01\nFILE \"first.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
                              "REM SESSION 02\nFILE \"second.bin\" BINARY\n  TRACK 02 MODE1/2352\n    INDEX 01 00:00:00\n";
    sample::write_file(dir + "/second.bin", sample::raw_data_track(sample::iso_image({{"CG.KWZ;1", archive}}), 1));
    sample::write_file(dir + "/sessions.cue", text(sheet));
    t.map_drive('D', dir + "/sessions.cue");
    r = t.run({"D"});
    EXPECT_EQ(r.err, said_of(dir + "/sessions.cue", fs::canonical(dir).string() + "/first.bin: No such file or directory "
                                                     "(the last session's sectors are counted after the files before it)"));
    EXPECT_EQ(r.status, 1);

    // CG.KWZ claiming 4 GiB on an image of a few sectors: tivoka-pack allocates nothing
    // for it.
    bytes claims = sample::iso_image({{"CG.KWZ;1", archive}});
    for (int i = 0; i < 4; ++i) claims[first_file + 10 + i] = claims[first_file + 17 - i] = 0xFF;
    sample::write_file(dir + "/claims.iso", claims);
    const uint64_t sectors = claims.size() / 2048;
    sample::write_file(dir + "/CGKWZ000.BMP", bytes());  // read only once the original is
    r = t.run_as(pack_executable(), {"-o", t.root() + "/new.kwz", dir + "/claims.iso", dir + "/CGKWZ000.BMP"});
    EXPECT_EQ(r.err, "tivoka-pack: " + dir + "/claims.iso: the image ends after sector " + std::to_string(sectors - 1) +
                         ", before the end of CG.KWZ (sector " + std::to_string(19 + 2097152 - 1) + ")\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(fs::exists(t.root() + "/new.kwz"));
    expect_cheap(r);
}

// -o never names a file of the original's medium: the sheet, its BIN files, an MDS's MDF
// or a CCD's IMG and SUB, by any name.
TEST_F(HostileCosts, NoFileOfTheMediumIsWritten) {
    tool_run t;
    t.measure_memory();
    const bytes archive = one_image_archive();
    const bytes iso = sample::iso_image({{"CG.KWZ;1", archive}});
    const std::string dir = t.root() + "/discs";
    fs::create_directory(dir);
    sample::write_file(dir + "/CGKWZ000.BMP", bytes());  // a picture is needed to get so far
    const bytes track = sample::raw_data_track(iso, 1);
    sample::write_file(dir + "/s1.bin", track);
    sample::write_file(dir + "/s2.bin", sample::audio_track(20));
    sample::write_file(dir + "/game.cue", text("FILE \"s1.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
                                               "FILE \"s2.bin\" BINARY\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n"));
    sample::write_file(dir + "/game.img", track);
    sample::write_file(dir + "/game.sub", bytes(96 * 20, 0));
    sample::write_file(dir + "/game.ccd", text(sample::ccd_descriptor(1, 0)));
    fs::create_hard_link(dir + "/s2.bin", t.root() + "/other-name.bin");
    fs::create_symlink(dir + "/game.sub", t.root() + "/link.sub");
    struct {
        std::string original, output, named;
    } cases[] = {
        {"game.cue", dir + "/s2.bin", dir + "/s2.bin"},
        {"game.cue", t.root() + "/other-name.bin", dir + "/s2.bin"},
        {"game.cue", dir + "/game.cue", ""},
        {"game.ccd", t.root() + "/link.sub", dir + "/game.sub"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        const bytes before = sample::read_file(c.output);
        const run_result r = t.run_as(pack_executable(), {"-o", c.output, dir + "/" + c.original, dir + "/CGKWZ000.BMP"});
        const std::string named = c.named.empty() ? "the original archive"
                                                  : fs::canonical(dir).string() + c.named.substr(dir.size()) +
                                                        ", a file of the original's disc image";
        EXPECT_EQ(r.err, "tivoka-pack: -o " + c.output + " names " + named + ", which is never written\n");
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(sample::read_file(c.output) == before);
    }
}

// A PNG file of the given chunks, each framed with its length and CRC.
struct png_chunk {
    std::string type;
    bytes data;
};
bytes png_file(const std::vector<png_chunk>& chunks) {
    bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (const png_chunk& c : chunks) {
        sample::put_be32(out, uint32_t(c.data.size()));
        bytes typed(c.type.begin(), c.type.end());
        typed.insert(typed.end(), c.data.begin(), c.data.end());
        out.insert(out.end(), typed.begin(), typed.end());
        sample::put_be32(out, uint32_t(crc32(0, typed.data(), uInt(typed.size()))));
    }
    return out;
}
bytes ihdr(uint32_t width, uint32_t height, uint8_t depth, uint8_t type, uint8_t interlace = 0) {
    bytes out;
    sample::put_be32(out, width);
    sample::put_be32(out, height);
    out.insert(out.end(), {depth, type, 0, 0, interlace});
    return out;
}
bytes deflated(const bytes& raw) {
    uLongf length = compressBound(uLong(raw.size()));
    bytes out(length);
    compress(out.data(), &length, raw.data(), uLong(raw.size()));
    out.resize(length);
    return out;
}
// A zlib stream of about `megabytes` MiB of zeros in a few bytes for each: blocks that
// each begin afresh, repeated, never finished.
bytes zero_bomb(size_t megabytes) {
    z_stream stream = {};
    deflateInit(&stream, 9);
    const bytes zeros(1 << 20, 0);
    bytes head(1 << 16), block(1 << 16);
    auto deflate_once = [&](bytes& out) {
        stream.next_in = const_cast<Bytef*>(zeros.data());
        stream.avail_in = uInt(zeros.size());
        stream.next_out = out.data();
        stream.avail_out = uInt(out.size());
        deflate(&stream, Z_FULL_FLUSH);
        out.resize(out.size() - stream.avail_out);
    };
    deflate_once(head);
    deflate_once(block);
    deflateEnd(&stream);
    for (size_t i = 1; i < megabytes; ++i) head.insert(head.end(), block.begin(), block.end());
    return head;
}

// A BMP of a header of `header` bytes (12, 40 or 64) and its fields, a palette and rows.
bytes bmp_file(uint32_t header, int32_t width, int32_t height, uint16_t depth, uint32_t compression,
               const bytes& palette, const bytes& pixels) {
    bytes info;
    auto put32 = [&info](uint32_t v) { for (int i = 0; i < 4; ++i) info.push_back(uint8_t(v >> (8 * i))); };
    auto put16 = [&info](uint32_t v) { info.push_back(uint8_t(v)), info.push_back(uint8_t(v >> 8)); };
    put32(header);
    put32(uint32_t(width));
    put32(uint32_t(height));
    put16(1);
    put16(depth);
    put32(compression);
    info.resize(header, 0);
    if (header >= 40) info[32] = uint8_t(palette.size() / 4);  // the colours used
    bytes out = {'B', 'M'};
    const uint32_t offset = 14 + header + uint32_t(palette.size());
    for (uint32_t v : {offset + uint32_t(pixels.size()), 0u, offset})
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
    out.insert(out.end(), info.begin(), info.end());
    out.insert(out.end(), palette.begin(), palette.end());
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

// tivoka-pack judges a picture by its header before it decodes a byte of its pixels,
// and inflates no more than the rows of its size; each refusal names its fault.
TEST_F(HostileCosts, PicturesJudgedBeforeTheirPixels) {
    const bytes palette_of_two = {255, 255, 255, 0, 0, 0};
    const bytes rows = deflated(bytes(6 * 3, 0));
    const bytes plte = {248, 248, 248, 0, 0, 0};
    struct {
        std::string what, file;
        bytes content;
        std::string reason;
    } cases[] = {
        {"65535 x 65535 RGBA16 over 15 GiB of zeros", "CGKWZ000.PNG",
         png_file({{"IHDR", ihdr(65535, 65535, 16, 6)}, {"IDAT", zero_bomb(15 * 1024)}, {"IEND", {}}}),
         "65535 x 65535 is larger than any picture of the archive (at most 614400 pixels)"},
        {"2^32-1 x 2^32-1 grey", "CGKWZ000.PNG",
         png_file({{"IHDR", ihdr(0xFFFFFFFF, 0xFFFFFFFF, 8, 0)}, {"IDAT", zero_bomb(64)}, {"IEND", {}}}),
         "its size 4294967295 x 4294967295 is none a PNG picture has"},
        {"100 x 100 over 15 GiB of zeros", "CGKWZ000.PNG",
         png_file({{"IHDR", ihdr(100, 100, 8, 6)}, {"IDAT", zero_bomb(15 * 1024)}, {"IEND", {}}}),
         "its pixels inflate to more than a picture of its size holds"},
        {"a palette of no colours", "CGKWZ000.PNG",
         png_file({{"IHDR", ihdr(2, 3, 8, 3)}, {"PLTE", {}}, {"IDAT", rows}, {"IEND", {}}}),
         "its palette is 0 bytes long, not 1 to 256 colours of 3 bytes"},
        {"a palette of 300 colours", "CGKWZ000.PNG",
         png_file({{"IHDR", ihdr(2, 3, 8, 3)}, {"PLTE", bytes(900, 7)}, {"IDAT", rows}, {"IEND", {}}}),
         "its palette is 900 bytes long, not 1 to 256 colours of 3 bytes"},
        {"no palette", "CGKWZ000.PNG", png_file({{"IHDR", ihdr(2, 3, 8, 3)}, {"IDAT", rows}, {"IEND", {}}}),
         "it is a palette picture without a palette (PLTE chunk)"},
        {"IHDR not first", "CGKWZ000.PNG",
         png_file({{"tEXt", text("a\0b")}, {"IHDR", ihdr(2, 3, 8, 3)}, {"PLTE", plte}, {"IDAT", rows}, {"IEND", {}}}),
         "its first chunk is tEXt, not IHDR"},
        {"interlace method 2", "CGKWZ000.PNG",
         png_file({{"IHDR", ihdr(2, 3, 8, 3, 2)}, {"PLTE", plte}, {"IDAT", rows}, {"IEND", {}}}),
         "its interlace method 2 is none of PNG's (0 or 1)"},
        {"a palette of 16 bits", "CGKWZ000.PNG",
         png_file({{"IHDR", ihdr(2, 3, 16, 3)}, {"PLTE", plte}, {"IDAT", rows}, {"IEND", {}}}),
         "its bit depth 16 is none of colour type 3's (1, 2, 4 or 8)"},
        {"width 0", "CGKWZ000.PNG", png_file({{"IHDR", ihdr(0, 5, 8, 2)}, {"IDAT", rows}, {"IEND", {}}}),
         "its size 0 x 5 is none a PNG picture has"},
        {"RGB of 4 bits", "CGKWZ000.PNG", png_file({{"IHDR", ihdr(2, 3, 4, 2)}, {"IDAT", rows}, {"IEND", {}}}),
         "its bit depth 4 is none of colour type 2's (8 or 16)"},
        {"no IEND", "CGKWZ000.PNG", png_file({{"IHDR", ihdr(2, 3, 8, 3)}, {"PLTE", plte}, {"IDAT", rows}}),
         "it is not a whole PNG file: it ends before its IEND chunk"},
        {"a BMP of width 0", "CGKWZ000.BMP", bmp_file(40, 0, 1, 24, 0, {}, bytes(4, 0)),
         "its width is 0, which no picture has"},
        {"a BMP of width -97", "CGKWZ000.BMP", bmp_file(40, -97, 61, 24, 0, {}, bytes(4, 0)),
         "its width is -97, which no picture has"},
        {"an RLE24 BMP", "CGKWZ000.BMP", bmp_file(64, 2, 1, 24, 4, {}, bytes(4, 0)),
         "it is an RLE24 BMP, which is not taken (taken are BMP files of 1, 2, 4, 8, 16, 24 or 32 bits a pixel: "
         "uncompressed, RLE4, RLE8 or with bit fields)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tool_run t;
        t.measure_memory();
        sample::write_file(t.root() + "/CG.KWZ", one_image_archive());
        const std::string given = t.root() + "/" + c.file;
        sample::write_file(given, c.content);
        const run_result r = t.run_as(pack_executable(), {"-o", t.root() + "/new.kwz", t.root() + "/CG.KWZ", given});
        EXPECT_EQ(r.err, "tivoka-pack: " + given + ": " + c.reason + "\n" + refused_line(1, 0, t.root() + "/new.kwz"));
        EXPECT_EQ(r.status, 1);
        EXPECT_FALSE(fs::exists(t.root() + "/new.kwz"));
        expect_cheap(r);
    }
}

// What a picture's path leads to: a loop of links, a folder named like a picture that
// holds none.
TEST_F(HostileCosts, PathsThatLeadNowhere) {
    tool_run t;
    t.measure_memory();
    sample::write_file(t.root() + "/CG.KWZ", one_image_archive());
    std::string link = t.root() + "/CGKWZ000.BMP";
    for (int i = 0; i < 45; ++i) fs::create_symlink(t.root() + "/link" + std::to_string(i + 1), i ? t.root() + "/link" + std::to_string(i) : link);
    fs::create_symlink(t.root() + "/link1", t.root() + "/link45");
    const std::string folder = t.root() + "/pictures/CGKWZ001.BMP";
    fs::create_directories(folder);
    for (const auto& [given, reason] : {std::pair<std::string, std::string>{link, "Too many levels of symbolic links"},
                                        {folder, "a folder that holds no entry's picture (CGKWZ000 to CGKWZ60E, .BMP or .PNG)"}}) {
        SCOPED_TRACE(given);
        const run_result r = t.run_as(pack_executable(), {"-o", t.root() + "/new.kwz", t.root() + "/CG.KWZ", given});
        EXPECT_EQ(r.err, "tivoka-pack: " + given + ": " + reason + "\n" + refused_line(1, 0, t.root() + "/new.kwz"));
        EXPECT_EQ(r.status, 1);
        EXPECT_FALSE(fs::exists(t.root() + "/new.kwz"));
    }
}

// A top-down BMP, as several editors write one, is read row for row.
TEST_F(HostileCosts, TopDownBmpIsTaken) {
    tool_run t;
    t.measure_memory();
    sample::write_file(t.root() + "/CG.KWZ", one_image_archive());
    // 3 x 2, top row white, black, white; palette: the entry's white, then black.
    const bytes palette = {248, 248, 248, 0, 0, 0, 0, 0};
    const bytes rows = {0, 1, 0, 0, 1, 0, 1, 0};
    const std::string given = t.root() + "/CGKWZ000.BMP";
    sample::write_file(given, bmp_file(40, 3, -2, 8, 0, palette, rows));
    const std::string made = t.root() + "/new.kwz";
    run_result r = t.run_as(pack_executable(), {"-o", made, t.root() + "/CG.KWZ", given});
    ASSERT_EQ(r.status, 0) << r.err;
    r = t.run({"-q", "-o", t.root() + "/again", made});
    ASSERT_EQ(r.status, 0) << r.err;
    const picture got = decode_bmp_strictly(sample::read_file(t.root() + "/again/CGKWZ000.BMP"));
    const rgb white{248, 248, 248}, black{0, 0, 0};
    ASSERT_EQ(got.width, 3);
    ASSERT_EQ(got.height, 2);
    const rgb wanted[6] = {white, black, white, black, white, black};
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(got.pixels[size_t(i)] == wanted[i]) << i;
}

}  // namespace

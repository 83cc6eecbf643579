// --png: every picture as a PNG file whose samples and palette are the BMP file's,
// checked by three readers that are not the tool's: stb_image, a strict reader in
// Python's standard library, and pngcheck.
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "archive_builder.h"
#include "bitmap_check.h"
#include "disc_support.h"
#include "fixtures.h"
#include "tool_runner.h"

namespace fs = std::filesystem;
using namespace e2e;
using sample::bytes;
using sample::words;

namespace {

const std::string TOO_LARGE = "image does not fit the pixel buffer";

// An archive whose entries all read the record of entry 1550, a picture too large for
// the pixel buffer (one line each), but for those the caller fills.
sample::archive mostly_too_large() {
    sample::archive a;
    for (auto& record : a.records) record.clear();
    a.records[1550] = sample::standard_record(65535, 65535, 8, {}, {});
    return a;
}

// Odd widths of both palette depths, the residue nibble an odd-count 4-bit picture
// reads behind its pixels, a short palette and tiny direct-colour pictures.
sample::bytes odd_pictures() {
    sample::archive a = mostly_too_large();
    int n = 0;
    for (int width : {1, 3, 5, 9}) {
        a.records[n++] = sample::standard_record(width, 3, 8, skewed_palette(256, unsigned(width)), asymmetric(width, 3, 256));
        a.records[n++] = sample::standard_record(width, 3, 4, skewed_palette(16, unsigned(width)),
                                                 sample::pack_nibbles(asymmetric(width, 3, 16)));
    }
    a.records[n++] = sample::direct_record(3, 3, {0x7FFF, 0x03E0, 0x7C00, 0x8000, 0x001F, 0x1234, 0x0421, 0x5AB3, 0x2D6B});
    bytes packed = sample::pack_nibbles({1, 2, 3, 4, 5, 6, 7, 8, 9});
    packed.pop_back();  // the last pixel's nibble is the expansion's residue
    a.records[n++] = sample::standard_record(3, 3, 4, skewed_palette(16, 7), packed);
    a.records[n++] = sample::standard_record(4, 2, 8, skewed_palette(12, 8), asymmetric(4, 2, 12));
    a.records[n++] = sample::direct_record(1, 1, {0x5AB3});
    a.share_record_of(1550);
    return a.build();
}

// The files of a directory, each name with its extension cut off.
std::map<std::string, bytes> by_entry(const tool_run& t) {
    std::map<std::string, bytes> files;
    for (const auto& [name, content] : outputs(t)) files[name.substr(0, name.size() - 4)] = content;
    return files;
}

TEST(PngFiles, SameSamplesAndPaletteAsTheBmpFiles) {
    tool_run scratch;
    const std::string archive = sample_archive(scratch);
    for (const bytes& content : {sample::read_file(archive), odd_pictures()}) {
        tool_run bmp, png;
        bmp.put_archive(content);
        png.put_archive(content);
        run_result as_bmp = bmp.run({"D"}), as_png = png.run({"--png", "D"});
        EXPECT_EQ(as_png.out, full_countdown());
        // What is said of each entry is said of its PNG file.
        std::string lines = tool_messages(as_bmp.err);
        for (size_t at = 0; (at = lines.find(".BMP", at)) != std::string::npos;) lines.replace(at, 4, ".PNG");
        EXPECT_EQ(tool_messages(as_png.err), lines);
        EXPECT_EQ(as_png.status, 0);
        ASSERT_EQ(as_bmp.status, 0);
        const auto bmps = by_entry(bmp), pngs = by_entry(png);
        ASSERT_EQ(pngs.size(), bmps.size());
        for (const auto& name : png.output_files()) ASSERT_EQ(name.substr(name.size() - 4), ".PNG") << name;
        for (const auto& [entry, file] : bmps) {
            SCOPED_TRACE(entry);
            ASSERT_TRUE(pngs.count(entry));
            EXPECT_TRUE(same_picture(decode_image(pngs.at(entry)), decode_bmp(file)));
        }
        const std::string strict = "python3 " TIVOKA_SOURCE_DIR "/tests/support/png_check.py '" + png.output_dir() +
                                   "' '" + bmp.output_dir() + "' >&2";
        EXPECT_EQ(std::system(strict.c_str()), 0) << strict;
        const std::string pngcheck = "pngcheck -q '" + png.output_dir() + "'/*.PNG >&2";
        EXPECT_EQ(std::system(pngcheck.c_str()), 0) << pngcheck;
    }
}

// A picture without pixels has no PNG form: no file, a line, and the run goes on.
TEST(PngFiles, EmptyPicturesAreNotWritten) {
    sample::archive a = mostly_too_large();
    a.records[0] = sample::standard_record(0, 3, 8, {}, {});
    a.records[1] = sample::standard_record(5, 0, 4, {}, {});
    a.records[2] = sample::direct_record(0, 0, {});
    a.records[3] = sample::standard_record(2, 1, 8, {0x7FFF}, {0, 0});
    a.share_record_of(1550);
    tool_run t;
    t.put_archive(a.build());
    run_result r = t.run({"--png", "D"});
    EXPECT_EQ(r.out, full_countdown());
    std::string lines = "tivoka: CGKWZ000.PNG not written: empty picture (0 x 3)\n"
                        "tivoka: CGKWZ001.PNG not written: empty picture (5 x 0)\n"
                        "tivoka: CGKWZ002.PNG not written: empty picture (0 x 0)\n";
    for (int n = 4; n < 1551; ++n) lines += "tivoka: CGKWZ" + bmp_name(n).substr(5, 3) + ".PNG not written: " + TOO_LARGE + "\n";
    EXPECT_EQ(tool_messages(r.err), collapsed(lines) + summary(1, 1550));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(t.output_files(), std::vector<std::string>{"CGKWZ003.PNG"});
}

// PNG files are published as BMP files are: what stands under the name is replaced.
TEST(PngFiles, PublishedWhole) {
    if (under_wine()) GTEST_SKIP() << "Linux links";
    sample::archive a;
    a.records[0] = sample::standard_record(2, 1, 8, {0x7FFF}, {0, 0});
    tool_run t;
    t.put_archive(a.build());
    const std::string other = t.root() + "/other";
    sample::write_file(other, {'o', 'l', 'd'});
    fs::create_symlink(other, t.output_dir() + "/CGKWZ000.PNG");
    run_result r = t.run({"--png", "D"});
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(fs::is_symlink(t.output_dir() + "/CGKWZ000.PNG"));
    EXPECT_EQ(sample::read_file(other), (bytes{'o', 'l', 'd'}));
    EXPECT_EQ(decode_image(t.output("CGKWZ000.PNG")).width, 2);
}

}  // namespace

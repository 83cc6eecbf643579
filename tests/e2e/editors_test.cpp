// Pictures saved by the editors translators have, Debian's: ImageMagick, GraphicsMagick,
// GIMP in batch, netpbm, and every form a BMP file takes. Their own defaults (RLE BMP
// files, palettes reordered or cut, V5 headers, bit fields) pack back to the original
// archive byte for byte when the pictures are as they were; edits of every kind of entry,
// sheets and portraits among them, come back exactly as saved, and what cannot be taken
// as it is (colours the palette does not have, alpha, files no entry's) is said.
#include <filesystem>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "archive_builder.h"
#include "bitmap_check.h"
#include "disc_support.h"
#include "pack_support.h"
#include "tool_runner.h"

namespace fs = std::filesystem;
using namespace e2e;
using sample::bytes;

namespace {

const std::string IMAGEMAGICK = "/usr/bin/convert", MOGRIFY = "/usr/bin/mogrify", GM = "/usr/bin/gm";

class Editors : public ::testing::Test {
protected:
    void SetUp() override {
        if (under_wine()) GTEST_SKIP() << "the editors are Linux programs";
    }
};

// A GIMP batch run of Script-Fu.
std::string gimp(const std::string& script) {
    return "gimp -i -d -f -b '" + script + "' -b '(gimp-quit 0)' >/dev/null 2>&1";
}
// Loads IN into `image` and `drawable` for the rest of a GIMP script.
std::string gimp_load(const std::string& in, const std::string& then) {
    return "(let* ((image (car (gimp-file-load RUN-NONINTERACTIVE \"" + in + "\" \"" + in +
           "\"))) (drawable (car (gimp-image-get-active-drawable image)))) " + then + ")";
}

std::string copy_into(const std::string& from, const std::string& folder) {
    fs::create_directories(folder);
    for (const auto& entry : fs::directory_iterator(from)) fs::copy_file(entry.path(), folder + "/" + entry.path().filename().string());
    return folder;
}

// The pictures of a few entries of every kind, and a sheet's and a portrait's frames.
const char* const SOME[] = {"CGKWZ000", "CGKWZ030", "CGKWZ038", "CGKWZ098", "CGKWZ2B4", "CGKWZ2B4_01", "CGKWZ49F", "CGKWZ49F_01"};

TEST_F(Editors, TheirSavesOfUnchangedPicturesPackToTheOriginal) {
    tool_run scratch;
    const bytes archive = sample::read_file(sample_archive(scratch));
    pack_area area(archive);
    const std::string bmp = area.extract(area.original, "bmp", false, true);
    const std::string some = area.folder("some");
    for (const char* name : SOME) fs::copy_file(bmp + "/" + name + ".BMP", some + "/" + name + ".BMP");
    // GIMP's saves, in one run of it (it takes seconds to start): RLE BMP files, its own
    // conversion to indexed colours as PNG files, and a direct-colour picture as A8R8G8B8.
    const std::string rle = area.folder("gimp-rle"), indexed = area.folder("gimp-indexed"), wide = area.folder("gimp-32");
    std::string script = "(begin";
    for (const char* name : {"CGKWZ000", "CGKWZ030", "CGKWZ098", "CGKWZ2B4"})
        script += gimp_load(some + "/" + name + ".BMP", "(file-bmp-save2 RUN-NONINTERACTIVE image drawable \"" + rle + "/" +
                                                         name + ".BMP\" \"x\" 1 1 0)");
    for (const char* name : {"CGKWZ000", "CGKWZ2B4"})
        script += gimp_load(some + "/" + name + ".BMP", "(gimp-image-convert-rgb image) (gimp-image-convert-indexed image "
                            "CONVERT-DITHER-NONE CONVERT-PALETTE-GENERATE 256 FALSE FALSE \"\") (file-png-save-defaults "
                            "RUN-NONINTERACTIVE image (car (gimp-image-get-active-drawable image)) \"" + indexed + "/" + name +
                            ".PNG\" \"x\")");
    script += gimp_load(some + "/CGKWZ038.BMP", "(gimp-layer-add-alpha drawable) (file-bmp-save2 RUN-NONINTERACTIVE image "
                        "drawable \"" + wide + "/CGKWZ038.BMP\" \"x\" 0 1 4)");
    shell(gimp(script + ")"));
    struct {
        std::string what;
        std::function<std::string()> make;  // the folder to pack
    } cases[] = {
        {"ImageMagick's BMP files (RLE8, V5 headers), the whole folder",
         [&] { const std::string f = copy_into(bmp, area.path("im-bmp")); shell("cd '" + f + "' && " + MOGRIFY + " *.BMP"); return f; }},
        {"ImageMagick's PNG files (palettes reordered and cut), the whole folder",
         [&] {
             const std::string f = copy_into(bmp, area.path("im-png"));
             shell("cd '" + f + "' && " + MOGRIFY + " -format PNG *.BMP && rm *.BMP");
             return f;
         }},
        {"GraphicsMagick's BMP files", [&] { const std::string f = copy_into(some, area.path("gm")); shell("cd '" + f + "' && " + GM + " mogrify *.BMP"); return f; }},
        {"netpbm's PNG files",
         [&] {
             const std::string f = area.folder("netpbm");
             for (const char* name : SOME) shell("bmptopnm '" + some + "/" + name + ".BMP' 2>/dev/null | pnmtopng > '" + f + "/" + name + ".PNG' 2>/dev/null");
             return f;
         }},
        // Both write the colours used, then black up to 256 entries.
        {"netpbm's ppmtobmp BMP files",
         [&] {
             const std::string f = area.folder("ppmtobmp");
             for (const char* name : SOME) shell("bmptopnm '" + some + "/" + name + ".BMP' 2>/dev/null | ppmtobmp > '" + f + "/" + name + ".BMP' 2>/dev/null");
             return f;
         }},
        {"Pillow's quantize() of the palette pictures, as PNG",
         [&] {
             const std::string f = area.folder("quantized");
             for (const std::string name : SOME)
                 if (name != "CGKWZ038")  // direct colour: quantizing changes its colours
                     shell("/usr/bin/python3 -c \"from PIL import Image; Image.open('" + some + "/" + name +
                           ".BMP').convert('RGB').quantize().save('" + f + "/" + name + ".PNG')\"");
             return f;
         }},
        {"GIMP's RLE BMP files", [&] { return rle; }},
        {"GIMP's own conversion to indexed colours, as PNG", [&] { return indexed; }},
        {"GIMP's A8R8G8B8 BMP of a direct-colour picture", [&] { return wide; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = c.make();
        const std::string made = area.path("made.kwz");
        fs::remove(made);
        const run_result r = area.pack(made, {folder});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out.rfind("tivoka-pack: 0 pictures replaced, " + std::to_string(files_in(folder).size()) + " unchanged", 0), 0u) << r.out;
        EXPECT_TRUE(sample::read_file(made) == archive);
    }
    // Every form a BMP file takes, each file made from the same pixels.
    const std::string forms = area.folder("forms");
    for (const char* name : {"CGKWZ000", "CGKWZ030", "CGKWZ038", "CGKWZ098", "CGKWZ2B4"})
        shell("/usr/bin/python3 " TIVOKA_SOURCE_DIR "/tests/support/bmp_forms.py '" + some + "/" + name + ".BMP' '" + forms + "'");
    for (const auto& form : fs::directory_iterator(forms)) {
        SCOPED_TRACE(form.path().filename().string());
        const std::string made = area.path("form.kwz");
        const run_result r = area.pack(made, {form.path().string()});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(sample::read_file(made) == archive);
    }
}

// The pictures a run of tivoka writes for `archive`, with their frames.
std::map<std::string, bytes> extracted(pack_area& area, const std::string& archive, const std::string& name) {
    return files_in(area.extract(archive, name, false, true));
}

// The names whose files differ between two extractions.
std::set<std::string> differing(const std::map<std::string, bytes>& a, const std::map<std::string, bytes>& b) {
    std::set<std::string> out;
    for (const auto& [name, content] : a)
        if (!b.count(name) || b.at(name) != content) out.insert(name);
    for (const auto& [name, content] : b)
        if (!a.count(name)) out.insert(name);
    return out;
}

// A picture as ImageMagick decodes it: another reader, for the files stb_image refuses.
picture decoded_by_imagemagick(const std::string& path, const std::string& scratch) {
    shell(IMAGEMAGICK + " '" + path + "' -depth 8 rgb:'" + scratch + "'");
    const bytes file = sample::read_file(path), raw = sample::read_file(scratch);
    picture p;
    p.width = int(u32le(file, 18));
    p.height = std::abs(int(int32_t(u32le(file, 22))));
    for (size_t i = 0; i + 2 < raw.size(); i += 3) p.pixels.push_back({raw[i], raw[i + 1], raw[i + 2]});
    return p;
}

// A colour as ImageMagick's -fill takes it.
std::string fill_colour(const rgb& c) {
    return "rgb(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

int pixels_differing(const picture& a, const picture& b) {
    int count = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) count += !(a.pixels[i] == b.pixels[i]);
    return count;
}

TEST_F(Editors, EditsComeBackAsSaved) {
    tool_run scratch;
    const bytes archive = sample::read_file(sample_archive(scratch));
    pack_area area(archive);
    const std::string bmp = area.extract(area.original, "bmp", false, true);
    const auto before = extracted(area, area.original, "before");
    const rgb palette_colour = bmp_palette_entry(sample::read_file(bmp + "/CGKWZ000.BMP"), 7);
    const std::string point = fill_colour(palette_colour);
    const std::string edits = area.folder("edits");
    // An 8-bit picture: a point of one of its palette's colours, by ImageMagick.
    shell(IMAGEMAGICK + " '" + bmp + "/CGKWZ000.BMP' -fill '" + point + "' -draw 'point 10,10' '" + edits + "/CGKWZ000.BMP'");
    // A direct-colour picture as GIMP's R5G6B5 BMP, a pixel changed.
    shell(gimp(gimp_load(bmp + "/CGKWZ038.BMP", "(gimp-drawable-set-pixel drawable 3 4 3 #(200 40 16)) (file-bmp-save2 "
                         "RUN-NONINTERACTIVE image drawable \"" + edits + "/CGKWZ038.BMP\" \"x\" 0 1 0)")));
    // A sheet: a background pixel of its picture, and in its frame 2 the same background
    // pixel alike and a part's pixel (two files that show one stored pixel must agree).
    const rgb sheet_colour = bmp_palette_entry(sample::read_file(bmp + "/CGKWZ2B4.BMP"), 9);
    const std::string sheet_point = fill_colour(sheet_colour);
    shell(IMAGEMAGICK + " '" + bmp + "/CGKWZ2B4.BMP' -fill '" + sheet_point + "' -draw 'point 2,2' '" + edits + "/CGKWZ2B4.BMP'");
    shell(IMAGEMAGICK + " '" + bmp + "/CGKWZ2B4_02.BMP' -fill '" + sheet_point + "' -draw 'point 2,2' -draw 'point 130,30' '" +
          edits + "/CGKWZ2B4_02.BMP'");
    const std::string made = area.path("made.kwz");
    const run_result r = area.pack(made, {edits});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto after = extracted(area, made, "after");
    // The sheet's background pixel shows in every frame; the part's pixel in frame 2.
    const std::set<std::string> expected_changes = {"CGKWZ000.BMP", "CGKWZ038.BMP", "CGKWZ2B4.BMP", "CGKWZ2B4_01.BMP",
                                                    "CGKWZ2B4_02.BMP", "CGKWZ2B4_03.BMP"};
    EXPECT_EQ(differing(before, after), expected_changes);
    for (const char* name : {"CGKWZ000.BMP", "CGKWZ2B4.BMP"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(same_picture(decode_bmp_strictly(after.at(name)), decode_image(sample::read_file(edits + "/" + name))));
    }
    // Frame 2 as edited.
    EXPECT_TRUE(same_picture(decode_bmp_strictly(after.at("CGKWZ2B4_02.BMP")),
                             decode_image(sample::read_file(edits + "/CGKWZ2B4_02.BMP"))));
    EXPECT_EQ(pixels_differing(decode_bmp(before.at("CGKWZ2B4_01.BMP")), decode_bmp(after.at("CGKWZ2B4_01.BMP"))), 1);
    EXPECT_EQ(pixels_differing(decode_bmp(before.at("CGKWZ2B4_02.BMP")), decode_bmp(after.at("CGKWZ2B4_02.BMP"))), 2);
    // The 16-bit picture as GIMP saved it, each colour the archive's nearest.
    const picture gimp_saved = decoded_by_imagemagick(edits + "/CGKWZ038.BMP", area.path("raw"));
    picture rounded_saved = gimp_saved;
    for (rgb& c : rounded_saved.pixels)
        for (uint8_t* channel : {&c.r, &c.g, &c.b}) *channel = uint8_t(std::min(248, (*channel + 4) / 8 * 8));
    EXPECT_TRUE(same_picture(decode_bmp_strictly(after.at("CGKWZ038.BMP")), rounded_saved));

    // Frame 1 given too, as tivoka wrote it: it shows the background pixel as it was,
    // and is named with the first picture that asks otherwise (frame 2 agrees with it).
    fs::copy_file(bmp + "/CGKWZ2B4_01.BMP", edits + "/CGKWZ2B4_01.BMP");
    fs::remove(made);
    const run_result refused = area.pack(made, {edits});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(tool_messages(refused.err),
              "tivoka-pack: " + tool_path(edits + "/CGKWZ2B4.BMP") + " and " + tool_path(edits + "/CGKWZ2B4_01.BMP") +
                  " show 1 stored pixel they share differently (the first at (2, 2) of the one, (2, 2) of the other); "
                  "make them agree, or give only one\n" +
                  refused_line(2, 3, tool_path(made)));
    EXPECT_FALSE(fs::exists(made));
}

TEST_F(Editors, APortraitsPartSharedByOthers) {
    tool_run scratch;
    const bytes archive = sample::read_file(sample_archive(scratch));
    pack_area area(archive);
    const std::string bmp = area.extract(area.original, "bmp", false, true);
    const auto before = extracted(area, area.original, "before");
    const std::string edits = area.folder("edits");
    const rgb colour = bmp_palette_entry(sample::read_file(bmp + "/CGKWZ49F.BMP"), 9);
    // A pixel of part 1, which overlay record 934 holds for every portrait that shares it.
    shell(IMAGEMAGICK + " '" + bmp + "/CGKWZ49F.BMP' -fill '" + fill_colour(colour) + "' -draw 'point 20,26' '" + edits + "/CGKWZ49F.BMP'");
    const std::string made = area.path("made.kwz");
    const run_result r = area.pack(made, {edits});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto after = extracted(area, made, "after");
    // The portraits that share overlay record 934 with entry 49F (1183) and show its
    // first frame of part 1: the first, sixth and eleventh and others of the table.
    std::set<std::string> changed = differing(before, after);
    EXPECT_TRUE(changed.count("CGKWZ49F.BMP"));
    std::string others;
    for (const std::string& name : changed) {
        if (name == "CGKWZ49F.BMP") continue;
        EXPECT_EQ(name.size(), 12u) << name << ": the frames show other frames of the part";
        EXPECT_EQ(pixels_differing(decode_bmp(before.at(name)), decode_bmp(after.at(name))), 1) << name;
        others += (others.empty() ? "" : ", ") + name.substr(0, 8);
    }
    EXPECT_FALSE(others.empty());
    EXPECT_NE(r.out.find("tivoka-pack: " + tool_path(edits) + "/CGKWZ49F.BMP: its parts change " + others +
                         " too: they share overlay record 934\n"), std::string::npos) << r.out;
    const size_t sharing = changed.size() - 1;
    EXPECT_NE(r.out.find("tivoka-pack: 1 picture replaced (its part is shared by " + std::to_string(sharing) + " more), 0 unchanged; "),
              std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(" replaced by "), r.out.rfind(" replaced by ")) << r.out;

    // The whole folder with the edit: each portrait that shares the part still shows it
    // as it was, which asks for the pixel the edit changes, so each is named with it.
    const std::string whole = copy_into(bmp, area.path("whole"));
    fs::copy_file(edits + "/CGKWZ49F.BMP", whole + "/CGKWZ49F.BMP", fs::copy_options::overwrite_existing);
    fs::remove(made);
    const run_result refused = area.pack(made, {whole});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "");
    std::istringstream lines(tool_messages(refused.err));
    std::string line;
    for (const std::string& name : changed) {
        if (name == "CGKWZ49F.BMP") continue;
        SCOPED_TRACE(name);
        ASSERT_TRUE(std::getline(lines, line));
        // Where the other shows the pixel depends on where it draws the part.
        const std::string start = "tivoka-pack: " + tool_path(whole + "/CGKWZ49F.BMP") + " and " + tool_path(whole + "/" + name) +
                                  " show 1 stored pixel they share differently (the first at (20, 26) of the one, (",
                          end = " of the other); make them agree, or give only one";
        EXPECT_EQ(line.rfind(start, 0), 0u) << line;
        EXPECT_TRUE(line.size() > end.size() && line.compare(line.size() - end.size(), end.size(), end) == 0) << line;
    }
    std::string rest((std::istreambuf_iterator<char>(lines)), std::istreambuf_iterator<char>());
    EXPECT_EQ(rest, refused_line(sharing + 1, files_in(whole).size() - sharing - 1, tool_path(made)));
    EXPECT_FALSE(fs::exists(made));
}

TEST_F(Editors, WhatIsNotTakenAsItIsIsSaid) {
    tool_run scratch;
    const bytes archive = sample::read_file(sample_archive(scratch));
    pack_area area(archive);
    const std::string bmp = area.extract(area.original, "bmp");
    const bytes eight_bit = sample::read_file(bmp + "/CGKWZ000.BMP");
    for (int i = 0; i < 256; ++i) ASSERT_FALSE(bmp_palette_entry(eight_bit, i) == (rgb{0, 0, 0})) << "black is one of its colours";
    // GIMP's eraser on a layer with alpha, 4 x 4 pixels at (40, 30): its PNG keeps no
    // colour under them, only black.
    const std::string erased = area.folder("erased");
    shell(gimp(gimp_load(bmp + "/CGKWZ000.BMP", "(gimp-image-convert-rgb image) (gimp-layer-add-alpha drawable) "
                         "(gimp-image-select-rectangle image CHANNEL-OP-REPLACE 40 30 4 4) (gimp-drawable-edit-clear drawable) "
                         "(gimp-selection-none image) (file-png-save-defaults RUN-NONINTERACTIVE image drawable \"" +
                         erased + "/CGKWZ000.PNG\" \"x\")")));
    const std::string made = area.path("made.kwz");
    run_result r = area.pack(made, {erased});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(tool_messages(r.err), "tivoka-pack: " + tool_path(erased + "/CGKWZ000.PNG") +
                                        ": colour #000000 at (40, 30) is not in the entry's palette (nor are the colours of "
                                        "15 more pixels): they were made transparent, which the archive's pictures cannot "
                                        "be; paint with the entry's colours, or give --nearest\n" +
                                        refused_line(1, 0, tool_path(made)));
    EXPECT_FALSE(fs::exists(made));

    // Antialiased text on a 4-bit picture brings colours its palette does not have.
    const std::string text = area.folder("text");
    shell(IMAGEMAGICK + " '" + bmp + "/CGKWZ030.BMP' -fill white -pointsize 14 -draw \"text 4,20 'Hi'\" -type TrueColor '" +
          text + "/CGKWZ030.PNG'");
    r = area.pack(made, {text});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(" is not in the entry's palette"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(made));
    r = area.t.run_as(pack_executable(), {"--nearest", "-o", made, area.original, text});
    ASSERT_EQ(r.status, 0) << r.err;
    const picture packed = decode_bmp_strictly(files_in(area.extract(made, "nearest")).at("CGKWZ030.BMP"));
    const bytes original_file = sample::read_file(bmp + "/CGKWZ030.BMP");
    std::set<std::tuple<int, int, int>> palette;
    for (int i = 0; i < 16; ++i) {
        const rgb c = bmp_palette_entry(original_file, i);
        palette.insert({c.r, c.g, c.b});
    }
    // Every pixel of a colour the palette does not have is counted, not every colour.
    size_t mapped = 0;
    for (const rgb& c : decode_image(sample::read_file(text + "/CGKWZ030.PNG")).pixels) mapped += !palette.count({c.r, c.g, c.b});
    ASSERT_GT(mapped, 16u);
    EXPECT_NE(r.out.find(": " + std::to_string(mapped) + " pixels mapped to the nearest colours of the entry's palette\n"),
              std::string::npos)
        << r.out;
    for (const rgb& c : packed.pixels) EXPECT_TRUE(palette.count({c.r, c.g, c.b}));

    // A pixel made transparent, its colour kept; a file no entry's beside the pictures.
    const std::string clear = area.folder("clear");
    shell("/usr/bin/python3 -c \"from PIL import Image; i = Image.open('" + bmp + "/CGKWZ000.BMP').convert('RGBA'); "
          "p = i.getpixel((3, 2)); i.putpixel((3, 2), p[:3] + (0,)); i.save('" + clear + "/CGKWZ000.PNG')\"");
    fs::copy_file(bmp + "/CGKWZ001.BMP", clear + "/CGKWZ031-en.png");
    fs::copy_file(bmp + "/CGKWZ001.BMP", clear + "/CGKWZ031 (copy).PNG");
    // An edit saved one folder down.
    fs::create_directories(clear + "/en");
    fs::copy_file(text + "/CGKWZ030.PNG", clear + "/en/CGKWZ030.PNG");
    fs::remove(made);
    r = area.pack(made, {clear});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "tivoka-pack: " + tool_path(clear) + ": 2 files passed over, no entry's picture: "
                                                          "CGKWZ031 (copy).PNG, CGKWZ031-en.png\n"
                     "tivoka-pack: " + tool_path(clear) + ": 1 subfolder passed over, as only the pictures directly in "
                                                          "a folder are read (name one to pack it): en\n");
    EXPECT_NE(r.out.find("tivoka-pack: " + tool_path(clear) + "/CGKWZ000.PNG: 1 pixel is not wholly opaque: their "
                         "colours are taken as the file stores them, as if opaque (the first at (3, 2), #"),
              std::string::npos) << r.out;
    EXPECT_TRUE(sample::read_file(made) == archive);
}

}  // namespace

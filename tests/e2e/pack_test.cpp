// tivoka-pack end to end: pictures extracted by tivoka, edited by Pillow as an editor
// would, packed into a new archive, and that archive extracted by tivoka again.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>

#include <gtest/gtest.h>

#include "archive_builder.h"
#include "bitmap_check.h"
#include "disc_image_builder.h"
#include "disc_support.h"
#include "fixtures.h"
#include "pack_support.h"
#include "tool_runner.h"

using namespace e2e;
using sample::bytes;
namespace fs = std::filesystem;

namespace {

// Six uppercase digits without the #, which the messages' expected text adds itself. They also
// serve as a colour operand for edit_picture.py. Six digits and the closing NUL need 7 of the 8
// bytes.
std::string hex(const rgb& c) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X%02X%02X", c.r, c.g, c.b);
    return text;
}

// fs::file_size throws when the file is missing, so call this only once the archive has been
// written.
std::string size_of(const std::string& path) { return std::to_string(fs::file_size(path)); }

// The spacing is that of the tool's own messages, "4 x 3", because the result is compared as part
// of a whole line.
std::string dimensions(const picture& p) { return std::to_string(p.width) + " x " + std::to_string(p.height); }

// The picture with each channel as the archive's 15-bit colours show it.
picture rounded(picture p) {
    // Each channel goes to the nearest multiple of 8, halves upwards, and no higher than 248: 0x01
    // gives (1 + 4) / 8 * 8 = 0, 4 gives 8, and 0xFF gives 256, held to 248. The limit has to come
    // before the cast, since 256 as a uint8_t would be 0 and turn full brightness into black. The
    // picture is a copy, so the caller's stays as it was.
    for (rgb& c : p.pixels)
        for (uint8_t* channel : {&c.r, &c.g, &c.b}) *channel = uint8_t(std::min(248, (*channel + 4) / 8 * 8));
    return p;
}

// Sizes are compared first because the loop reads both pictures at the same coordinates. The first
// differing pixel ends the comparison, but an ASSERT in a helper returns only from the helper: the
// calling test runs on, to its next file or check.
void expect_same_picture(const picture& got, const picture& wanted, const std::string& what) {
    ASSERT_EQ(got.width, wanted.width) << what;
    ASSERT_EQ(got.height, wanted.height) << what;
    for (int y = 0; y < got.height; ++y)
        for (int x = 0; x < got.width; ++x)
            ASSERT_TRUE(got.at(x, y) == wanted.at(x, y)) << what << " at (" << x << ", " << y << ")";
}

// The round trip with no edit in it: extract, pack the whole folder back, and expect the archive
// byte for byte. It runs once with BMP and once with PNG pictures, so neither format may make an
// untouched picture look edited.
TEST(Pack, PicturesLeftAsTheyAreGiveTheOriginalBytes) {
    tool_run scratch;
    const bytes archive = sample::read_file(sample_archive(scratch));
    pack_area area(archive);
    for (bool png : {false, true}) {
        SCOPED_TRACE(png ? "PNG" : "BMP");
        const std::string pictures = area.extract(area.original, png ? "png" : "bmp", png);
        const std::string made = area.path(png ? "png.kwz" : "bmp.kwz");
        const run_result r = area.pack(made, {pictures});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(tool_messages(r.err), "");
        // The number of unchanged pictures is taken from the folder that was given, so every
        // extracted file has to be accounted for, and the size announced has to be the original's.
        EXPECT_EQ(r.out, console("tivoka-pack: 0 pictures replaced, " + std::to_string(files_in(pictures).size()) +
                                 " unchanged; " + tool_path(made) + " " + std::to_string(archive.size()) + " bytes\n"));
        EXPECT_TRUE(sample::read_file(made) == archive);
    }
    // The original on a disc image, read as tivoka reads it.
    const std::string image = area.path("game.iso");
    sample::write_file(image, sample::iso_image({{"CG.KWZ;1", archive}}));
    const std::string made = area.path("from-image.kwz");
    // Run directly, because area.pack takes no original and here the disc image stands in that
    // place. The pictures are the BMP folder left by the first pass of the loop above, and the
    // result is the bare archive, not an image.
    const run_result r = area.t.run_as(pack_executable(), {"-o", tool_path(made), tool_path(image), tool_path(area.path("bmp"))});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(sample::read_file(made) == archive);
}

// One edit, and what the tool should say of it. The first eight characters of `to` name the entry,
// as in CGKWZ099; its extension is free, so a picture extracted as BMP can come back as PNG.
struct kind_edit {
    const char* from;       // the file tivoka wrote: bmp/ or png/
    const char* to;         // the edited file's name
    const char* kind;       // as the replaced line says it
    std::string operation;  // for edit_picture.py; {other} a colour of the picture other than at (7, 7)
    std::string note;       // a line said before the replaced line
};

// A palette edit changes one colour that pixels use.
const std::string PALETTE_EDIT = "its palette is taken as an edit of the entry's: 1 colour a pixel uses changes (the indices are taken as the file has them)";

TEST(Pack, EditsOfEachKindComeBackExactly) {
    tool_run scratch;
    const bytes archive = sample::read_file(sample_archive(scratch));
    pack_area area(archive);
    const std::string bmp = area.extract(area.original, "bmp"), png = area.extract(area.original, "png", true);
    const std::string edits = area.folder("edits");
    const std::vector<kind_edit> table = {
        {"bmp/CGKWZ000.BMP", "CGKWZ000.BMP", "8-bit", "pixel 3 4 7", ""},
        {"png/CGKWZ001.PNG", "CGKWZ001.PNG", "8-bit", "rgb-pixel 7 7 {other}", ""},
        {"png/CGKWZ002.PNG", "CGKWZ002.PNG", "8-bit", "pixel 4 4 3 --interlace", ""},
        {"bmp/CGKWZ003.BMP", "CGKWZ003.BMP", "8-bit", "palette 7 F80000", PALETTE_EDIT},
        {"png/CGKWZ030.PNG", "CGKWZ030.PNG", "4-bit", "pixel 1 1 5", ""},
        {"bmp/CGKWZ031.BMP", "CGKWZ031.BMP", "4-bit", "rgb-pixel 7 7 {other}", ""},
        {"png/CGKWZ032.PNG", "CGKWZ032.PNG", "4-bit", "pixel 2 3 9 --bits 4", ""},
        {"bmp/CGKWZ033.BMP", "CGKWZ033.BMP", "4-bit", "pixel-byte 0 18", ""},
        {"png/CGKWZ038.PNG", "CGKWZ038.PNG", "direct colour", "rgb-pixel 5 5 F80000", ""},
        {"bmp/CGKWZ039.BMP", "CGKWZ039.BMP", "direct colour", "rgb-pixel 0 0 08F800", ""},
        {"png/CGKWZ03A.PNG", "CGKWZ03A.PNG", "direct colour", "rgb-pixel 1 1 FF0001",
         "1 pixel rounded to the archive's 15-bit colours"},
        {"png/CGKWZ098.PNG", "CGKWZ098.PNG", "screen", "palette 3 F80000", PALETTE_EDIT},
        {"bmp/CGKWZ099.BMP", "CGKWZ099.PNG", "screen", "rgb-pixel 7 7 {other}", ""},
        {"png/CGKWZ09A.PNG", "CGKWZ09A.PNG", "screen", "palette 4 00F800 --bits 4", PALETTE_EDIT},
    };
    std::string expected_out;
    std::map<std::string, picture> wanted;
    for (const kind_edit& e : table) {
        const std::string from = area.path(e.from), to = edits + "/" + e.to;
        const picture original = decode_image(sample::read_file(from));
        std::string operation = e.operation;
        if (const size_t at = operation.find("{other}"); at != std::string::npos) {
            const auto other = std::find_if(original.pixels.begin(), original.pixels.end(),
                                            [&](const rgb& c) { return !(c == original.at(7, 7)); });
            ASSERT_NE(other, original.pixels.end());
            operation.replace(at, 7, hex(*other));
        }
        edit(from, to, operation);
        wanted[std::string(e.to).substr(0, 8) + ".BMP"] = rounded(decode_image(sample::read_file(to)));
        if (!e.note.empty()) expected_out += "tivoka-pack: " + tool_path(to) + ": " + e.note + "\n";
        expected_out += "tivoka-pack: " + std::string(e.to).substr(0, 8) + " replaced by " + tool_path(to) + " (" +
                        e.kind + ", " + dimensions(original) + ")\n";
    }
    const std::string made = area.folder("new") + "/CG.KWZ";
    const run_result r = area.pack(made, {edits});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(tool_messages(r.err), "");
    EXPECT_EQ(r.out, console(expected_out + "tivoka-pack: " + std::to_string(table.size()) + " pictures replaced, 0 unchanged; " +
                             tool_path(made) + " " + size_of(made) + " bytes\n"));

    // The original's bytes are all there, but for the index entries of the entries
    // replaced and their records, each written where it was when it fits there; one that
    // grew follows the original's bytes.
    const bytes changed = sample::read_file(made);
    ASSERT_GE(changed.size(), archive.size());
    auto field = [&](size_t at, int width) {
        uint32_t value = 0;
        for (int k = 0; k < width; ++k) value = value << 8 | archive[at + size_t(k)];
        return value;
    };
    auto in_an_edited_record = [&](size_t i) {
        for (int n = 0; n < sample::ENTRIES; ++n) {
            if (!wanted.count(bmp_name(n))) continue;
            const size_t at = 112 + 8 * size_t(n), offset = field(at, 4), size = field(at + 5, 3);
            if (i >= offset && i < offset + size) return true;
        }
        return false;
    };
    for (size_t i = 0; i < archive.size(); ++i) {
        if (changed[i] == archive[i] || (i >= 112 + 8 * 1551 && in_an_edited_record(i))) continue;
        ASSERT_GE(i, 112u);
        const size_t n = (i - 112) / 8, field_at = (i - 112) % 8;
        EXPECT_NE(field_at, 4u) << "byte 4 of index entry " << n;
        EXPECT_TRUE(wanted.count(bmp_name(int(n)))) << "index entry " << n << " changed";
    }

    // The Windows build makes the same archive as the Linux build.
    if (under_wine()) {
        const std::string native = (fs::path(TIVOKA_NATIVE_EXE).parent_path() / "tivoka-pack").string();
        const std::string linux_made = area.path("linux.kwz");
        const std::string command = "'" + native + "' -o '" + linux_made + "' '" + area.original + "' '" + edits + "' >/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
        EXPECT_TRUE(sample::read_file(linux_made) == changed);
    }

    const std::string again = area.extract(made, "again");
    const auto before = files_in(bmp), after = files_in(again);
    ASSERT_EQ(after.size(), before.size());
    for (const auto& [name, content] : after) {
        if (!wanted.count(name)) {
            EXPECT_TRUE(same_file(content, before.at(name))) << name;
            continue;
        }
        expect_same_picture(decode_image(content), wanted[name], name);
        expect_same_picture(decode_bmp_strictly(content), wanted[name], name + ", read strictly");
    }
}

// Entry 0: 8-bit, palette of 16; entry 1 of 8, so that it shows entries 8 to 255 of the
// palette table as entry 0 left them; entry 2 of 256; entry 3 a 4-bit picture of 3 x 3,
// whose last pixel comes from the pixel buffer.
bytes inheriting_archive() {
    sample::archive a;
    a.records[0] = sample::standard_record(4, 3, 8, skewed_palette(16, 1), asymmetric(4, 3, 16));
    // Eight colours replace entries 0 to 7 of the table only, so entries 8 to 15 are still those
    // of the palette before it.
    a.records[1] = sample::standard_record(4, 3, 8, skewed_palette(8, 2), asymmetric(4, 3, 8));
    // A full palette of 256 leaves nothing of the earlier ones, so changes to the palettes of
    // entries 0 and 1 end here.
    a.records[2] = sample::standard_record(3, 3, 8, skewed_palette(256, 3), asymmetric(3, 3, 200));
    // Nine pixels of 4 bits are 4.5 bytes, which is how the last one falls outside the record.
    a.records[3] = sample::standard_record(3, 3, 4, skewed_palette(16, 4), sample::pack_nibbles(asymmetric(3, 3, 16)));
    return a.build();
}

TEST(Pack, AnEditedPaletteIsTakenOnlyWhereNoLaterEntryInheritsTheChange) {
    pack_area area(inheriting_archive());
    const std::string bmp = area.extract(area.original, "bmp");
    const std::string red = "F80000";
    const rgb old14 = colour_of(skewed_palette(16, 1)[14]);
    struct palette_case {
        const char* file;
        int entry;
        const char* pixel;  // a pixel given that index first, or none
        int status;
        std::string out;  // {P} is the edited file, {NEW} the new archive
        std::string err;
    };
    const std::string taken = "tivoka-pack: {P}: its palette is taken as an edit of the entry's: 1 colour a pixel uses "
                              "changes (the indices are taken as the file has them)\n";
    const std::vector<palette_case> table = {
        // Entry 1 overwrites entries 0-7 of the palette table: nothing later changes.
        {"CGKWZ000.BMP", 3, "", 0, taken + "tivoka-pack: CGKWZ000 replaced by {P} (8-bit, 4 x 3)\n", ""},
        // Entry 1 shows entry 14 as entry 0 leaves it.
        {"CGKWZ000.BMP", 14, "", 1, "",
         "tivoka-pack: {P}: its palette would change what later entries show: CGKWZ001 (CGKWZ001: palette entry 14 "
         "would show #F80000 rather than #" + hex(old14) + ")\n"
         "tivoka-pack: {NEW} not written: it would not decode as it should\n"},
        // Entry 2 has a palette of its own: entry 1's may grow, for a pixel of index 20.
        {"CGKWZ001.BMP", 20, "pixel 0 0 20", 0,
         taken + "tivoka-pack: {P}: its palette grows from 8 to 21 colours\n"
         "tivoka-pack: CGKWZ001 replaced by {P} (8-bit, 4 x 3)\n", ""},
        // An entry no pixel uses is no part of the picture: nothing changes.
        {"CGKWZ000.BMP", 12, "", 0, "", ""},
    };
    int run = 0;
    for (const palette_case& c : table) {
        SCOPED_TRACE(std::string(c.file) + " entry " + std::to_string(c.entry));
        const std::string folder = area.folder("edit" + std::to_string(run));
        const std::string edited = folder + "/" + c.file, made = area.folder("new" + std::to_string(run++)) + "/CG.KWZ";
        if (*c.pixel) {
            edit(bmp + "/" + c.file, edited, c.pixel);
            edit(edited, edited, "palette " + std::to_string(c.entry) + " " + red);
        } else {
            edit(bmp + "/" + c.file, edited, "palette " + std::to_string(c.entry) + " " + red);
        }
        const run_result r = area.pack(made, {edited});
        auto filled = [&](std::string text) {
            for (const auto& [key, value] : {std::pair<std::string, std::string>{"{P}", tool_path(edited)}, {"{NEW}", tool_path(made)}})
                for (size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), value);
            return text;
        };
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(tool_messages(r.err), filled(c.err));
        if (c.status != 0) {
            EXPECT_EQ(r.out, "");
            EXPECT_FALSE(fs::exists(made));
            continue;
        }
        const bool replaced = !c.out.empty();
        EXPECT_EQ(r.out, console(filled(c.out) + (replaced ? "tivoka-pack: 1 picture replaced, 0 unchanged; "
                                                            : "tivoka-pack: 0 pictures replaced, 1 unchanged; ") +
                                 tool_path(made) + " " + size_of(made) + " bytes\n"));
        if (!replaced) {
            EXPECT_TRUE(sample::read_file(made) == sample::read_file(area.original));
            continue;
        }
        const std::string again = area.extract(made, "again" + std::to_string(run));
        for (const auto& [name, content] : files_in(again)) {
            if (name != c.file) {
                EXPECT_TRUE(same_file(content, sample::read_file(bmp + "/" + name))) << name;
                continue;
            }
            EXPECT_TRUE(bmp_palette_entry(content, c.entry) == (rgb{0xF8, 0, 0}));
            expect_same_picture(decode_image(content), decode_image(sample::read_file(edited)), name);
        }
    }
}

TEST(Pack, EntriesThatRepeatAnEditedRecordStillShowTheOldOne) {
    sample::archive a;
    a.records[0] = sample::standard_record(6, 5, 8, skewed_palette(16, 1), asymmetric(6, 5, 16));
    a.records[1] = {};  // size 0: decodes entry 0's record again
    a.records[2] = {};
    a.records[3] = sample::standard_record(3, 3, 8, skewed_palette(256, 3), asymmetric(3, 3, 200));
    const bytes archive = a.build();
    pack_area area(archive);
    const std::string bmp = area.extract(area.original, "bmp");

    // Entry 0 smaller: entries 1 and 2 point at its old record and show it still.
    const std::string edited = area.folder("edits") + "/CGKWZ000.PNG", made = area.folder("new") + "/CG.KWZ";
    edit(bmp + "/CGKWZ000.BMP", edited, "crop 4 3");
    run_result r = area.pack(made, {edited});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, console("tivoka-pack: " + tool_path(edited) + ": 4 x 3, where the original is 6 x 5\n"
                             "tivoka-pack: CGKWZ000 replaced by " + tool_path(edited) + " (8-bit, 4 x 3)\n"
                             "tivoka-pack: 1 picture replaced, 0 unchanged; " + tool_path(made) + " " + size_of(made) +
                             " bytes\n"));
    bytes changed = sample::read_file(made);
    const sample::index_entry old = a.location_of(0);
    for (int n : {1, 2}) {
        const size_t at = 112 + 8 * size_t(n);
        EXPECT_EQ(uint32_t(changed[at]) << 24 | changed[at + 1] << 16 | changed[at + 2] << 8 | changed[at + 3], old.offset);
        EXPECT_EQ(uint32_t(changed[at + 5]) << 16 | changed[at + 6] << 8 | changed[at + 7], old.size);
    }
    std::string again = area.extract(made, "again");
    for (const char* name : {"CGKWZ001.BMP", "CGKWZ002.BMP", "CGKWZ003.BMP"})
        EXPECT_TRUE(same_file(sample::read_file(again + "/" + name), sample::read_file(bmp + "/" + name))) << name;
    expect_same_picture(decode_image(sample::read_file(again + "/CGKWZ000.BMP")), decode_image(sample::read_file(edited)),
                        "CGKWZ000");

    // The size-0 entry itself edited: it gets a record of its own, and entry 2 after it
    // still shows entry 0's.
    const std::string edited1 = area.folder("edits1") + "/CGKWZ001.BMP", made1 = area.folder("new1") + "/CG.KWZ";
    edit(bmp + "/CGKWZ001.BMP", edited1, "pixel 0 0 9");
    r = area.pack(made1, {edited1});
    ASSERT_EQ(r.status, 0) << r.err;
    again = area.extract(made1, "again1");
    for (const char* name : {"CGKWZ000.BMP", "CGKWZ002.BMP", "CGKWZ003.BMP"})
        EXPECT_TRUE(same_file(sample::read_file(again + "/" + name), sample::read_file(bmp + "/" + name))) << name;
    expect_same_picture(decode_image(sample::read_file(again + "/CGKWZ001.BMP")),
                        decode_image(sample::read_file(edited1)), "CGKWZ001");
}

// What a line that refuses a colour says to do.
const std::string WHAT_TO_DO = "; paint with the entry's colours, or give --nearest";

// What is said of a picture whose colours are not all in the palette of the entry whose
// picture is `entry_file`: the first such colour, and how many more pixels have one.
std::string colours_not_in(const std::string& entry_file, const std::string& given) {
    const bytes file = sample::read_file(entry_file);
    std::vector<rgb> palette;
    for (uint32_t i = 0; i < u32le(file, 46); ++i) palette.push_back(bmp_palette_entry(file, int(i)));
    const picture p = decode_image(sample::read_file(given));
    int missing = 0;
    std::string first;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const rgb c = p.at(x, y);
            if (std::find(palette.begin(), palette.end(), c) != palette.end()) continue;
            if (missing++ == 0)
                first = "colour #" + hex(c) + " at (" + std::to_string(x) + ", " + std::to_string(y) + ") is not in the entry's palette";
        }
    return (missing > 1 ? first + " (nor are the colours of " + std::to_string(missing - 1) + " more pixels)" : first) + WHAT_TO_DO;
}

// `make` has to run before `said`, because the message for some cases is worked out from the
// picture that `make` has just written.
struct refusal_case {
    const char* name;
    // Makes the pictures to give from the extracted folders; returns what to pass.
    std::function<std::vector<std::string>(pack_area&, const std::string& bmp, const std::string& png)> make;
    // The line said, given the first picture's path as the tool names it.
    std::function<std::string(const std::string& picture)> said;
};

TEST(Pack, RefusedWithTheirReasonAndNothingWritten) {
    tool_run scratch;
    const bytes archive = sample::read_file(sample_archive(scratch));
    pack_area area(archive);
    const std::string bmp = area.extract(area.original, "bmp"), png = area.extract(area.original, "png", true);
    int made_count = 0;
    std::vector<std::string> made_pictures;
    auto one = [&](const std::string& from, const std::string& to, const std::string& operation) {
        const std::string target = area.folder("r" + std::to_string(made_count++)) + "/" + to;
        edit(from, target, operation);
        made_pictures.push_back(target);
        return std::vector<std::string>{target};
    };
    auto copy = [&](const std::string& from, const std::string& to) {
        const std::string target = area.folder("r" + std::to_string(made_count++)) + "/" + to;
        fs::copy_file(from, target);
        return std::vector<std::string>{target};
    };
    const std::vector<refusal_case> table = {
        {"colour not in the palette",
         [&](pack_area&, const std::string& b, const std::string&) { return one(b + "/CGKWZ000.BMP", "CGKWZ000.PNG", "rgb-pixel 1 2 123456"); },
         [](const std::string& p) { return p + ": colour #123456 at (1, 2) is not in the entry's palette" + WHAT_TO_DO; }},
        // A sheet's or a portrait's palette is not edited through its pictures: they are
        // read by their colours.
        {"a sheet's palette edited",
         [&](pack_area&, const std::string& b, const std::string&) { return one(b + "/CGKWZ2B4.BMP", "CGKWZ2B4.BMP", "palette 5 123456"); },
         [&](const std::string& p) { return p + ": " + colours_not_in(bmp + "/CGKWZ2B4.BMP", made_pictures.back()); }},
        {"a portrait's palette edited",
         [&](pack_area&, const std::string& b, const std::string&) { return one(b + "/CGKWZ49F.BMP", "CGKWZ49F.BMP", "palette 5 123456"); },
         [&](const std::string& p) { return p + ": " + colours_not_in(bmp + "/CGKWZ49F.BMP", made_pictures.back()); }},
        {"an entry with no picture",
         [&](pack_area&, const std::string& b, const std::string&) { return copy(b + "/CGKWZ000.BMP", "CGKWZ004.BMP"); },
         [](const std::string& p) { return p + ": tivoka writes no picture for its entry"; }},
        {"a name that is no entry's",
         [&](pack_area&, const std::string& b, const std::string&) { return copy(b + "/CGKWZ000.BMP", "title.bmp"); },
         [](const std::string& p) { return p + ": its name is no entry's picture (CGKWZ000 to CGKWZ60E, a frame of one as CGKWZ2B4_01, .BMP or .PNG)"; }},
        {"an entry past the last",
         [&](pack_area&, const std::string& b, const std::string&) { return copy(b + "/CGKWZ000.BMP", "CGKWZ70F.BMP"); },
         [](const std::string& p) { return p + ": its name is no entry's picture (CGKWZ000 to CGKWZ60E, a frame of one as CGKWZ2B4_01, .BMP or .PNG)"; }},
        {"a screen of another size",
         [&](pack_area&, const std::string&, const std::string& p) { return one(p + "/CGKWZ098.PNG", "CGKWZ098.PNG", "crop 100 100"); },
         [](const std::string& p) { return p + ": 100 x 100, where a screen is always 320 x 240"; }},
        {"a record too long for the buffer",
         [&](pack_area&, const std::string&, const std::string& p) { return one(p + "/CGKWZ038.PNG", "CGKWZ038.PNG", "crop 300 300"); },
         [](const std::string& p) { return p + ": 300 x 300: its record would not fit the record buffer of 167168 bytes"; }},
        // Its colours, not its indices, are held against the entry's 16.
        {"an 8-bit picture for a 4-bit entry",
         [&](pack_area&, const std::string& b, const std::string&) { return one(b + "/CGKWZ000.BMP", "CGKWZ030.BMP", "pixel 0 0 200"); },
         [&](const std::string& p) { return p + ": " + colours_not_in(bmp + "/CGKWZ030.BMP", made_pictures.back()); }},
        // ImageMagick runs each row on through its padding (to 100 pixels here), which is
        // dropped; one pixel further is refused.
        {"an RLE8 run past the row's padding",
         [&](pack_area&, const std::string& b, const std::string&) {
             bytes file = sample::read_file(b + "/CGKWZ000.BMP");
             file.resize(u32le(file, 10));
             file[30] = 1;
             for (uint8_t byte : {0x04, 0x07, 0x65, 0x05, 0x00, 0x01}) file.push_back(byte);
             const std::string target = area.folder("r" + std::to_string(made_count++)) + "/CGKWZ000.BMP";
             sample::write_file(target, file);
             return std::vector<std::string>{target};
         },
         [](const std::string& p) { return p + ": its RLE data runs past the end of row 60 at column 97 (its rows are 97 pixels wide)"; }},
    };
    for (const refusal_case& c : table) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> pictures = c.make(area, bmp, png);
        const std::string made = area.path("refused.kwz");
        const run_result r = area.pack(made, pictures);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(tool_messages(r.err), "tivoka-pack: " + c.said(tool_path(pictures[0])) + "\n" +
                                            refused_line(1, pictures.size() - 1, tool_path(made)));
        EXPECT_FALSE(fs::exists(made));
    }

    // Not a picture at all.
    const std::string text = area.folder("text") + "/CGKWZ000.BMP";
    sample::write_file(text, bytes{'h', 'e', 'l', 'l', 'o'});
    run_result r = area.pack(area.path("refused.kwz"), {text});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(tool_messages(r.err), "tivoka-pack: " + tool_path(text) + ": it is not a BMP or PNG picture\n" +
                                        refused_line(1, 0, tool_path(area.path("refused.kwz"))));

    // A PNG of one pixel whose pixels inflate to 10 MB is refused before it is decoded.
    const std::string bomb = area.folder("bomb") + "/CGKWZ000.PNG";
    const std::string make_bomb =
        "/usr/bin/python3 -c \"import struct, sys, zlib\n"
        "def chunk(t, d): return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d))\n"
        "open(sys.argv[1], 'wb').write(b'\\x89PNG\\r\\n\\x1a\\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 1, 1, 8, 2, 0, 0, 0))"
        " + chunk(b'IDAT', zlib.compress(bytes(10000000))) + chunk(b'IEND', b''))\" '" + bomb + "'";
    ASSERT_EQ(std::system(make_bomb.c_str()), 0);
    r = area.pack(area.path("refused.kwz"), {bomb});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(tool_messages(r.err),
              "tivoka-pack: " + tool_path(bomb) + ": its pixels inflate to more than a picture of its size holds\n" +
                  refused_line(1, 0, tool_path(area.path("refused.kwz"))));

    // One entry twice: both are named.
    const std::string twice = area.folder("twice");
    fs::copy_file(bmp + "/CGKWZ000.BMP", twice + "/CGKWZ000.BMP");
    fs::copy_file(png + "/CGKWZ000.PNG", twice + "/CGKWZ000.PNG");
    r = area.pack(area.path("refused.kwz"), {twice});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(tool_messages(r.err), "tivoka-pack: CGKWZ000 is given twice: " + tool_path(twice + "/CGKWZ000.BMP") +
                                        " and " + tool_path(twice + "/CGKWZ000.PNG") + "\n" +
                                        refused_line(1, 1, tool_path(area.path("refused.kwz"))));

    // -o naming the original: itself, through a hard link, or the disc image it lies in.
    const std::string link = area.path("link.kwz"), image = area.path("game.iso");
    fs::create_hard_link(area.original, link);
    sample::write_file(image, sample::iso_image({{"CG.KWZ;1", archive}}));
    for (const auto& [made, original] : std::vector<std::pair<std::string, std::string>>{
             {area.original, area.original}, {link, area.original}, {image, image}}) {
        SCOPED_TRACE(made);
        r = area.t.run_as(pack_executable(), {"-o", tool_path(made), tool_path(original), tool_path(bmp)});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(tool_messages(r.err),
                  "tivoka-pack: -o " + tool_path(made) + " names the original archive, which is never written\n");
    }
    EXPECT_TRUE(sample::read_file(area.original) == archive);
    EXPECT_TRUE(sample::read_file(image) == sample::iso_image({{"CG.KWZ;1", archive}}));
    EXPECT_FALSE(fs::exists(area.path("refused.kwz")));
}

TEST(Pack, WhatTheRecordCannotHoldIsRefusedBeforeTheProof) {
    // A 4-bit picture of 9 pixels: its record holds 4 bytes, and the last pixel comes
    // from the pixel buffer, so an edit of it cannot come back: said in colours.
    pack_area area(inheriting_archive());
    const std::string bmp = area.extract(area.original, "bmp");
    const picture original = decode_image(sample::read_file(bmp + "/CGKWZ003.BMP"));
    const std::string edited = area.folder("edits") + "/CGKWZ003.BMP", made = area.path("new.kwz");
    const rgb other = original.at(0, 0) == original.at(2, 2) ? original.at(1, 0) : original.at(0, 0);
    edit(bmp + "/CGKWZ003.BMP", edited, "rgb-pixel 2 2 " + hex(other));
    const run_result r = area.pack(made, {edited});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(tool_messages(r.err), "tivoka-pack: " + tool_path(edited) + ": its last pixel, at (2, 2), is #" + hex(other) +
                                        ", but cannot change: a 4-bit picture of an odd pixel count takes it from the "
                                        "picture before it, which shows #" + hex(original.at(2, 2)) + " there\n" +
                                        refused_line(1, 0, tool_path(made)));
    EXPECT_FALSE(fs::exists(made));
}

// None of the archives and pictures named here is created, so each complaint has to come from the
// arguments alone.
TEST(Pack, CommandLine) {
    tool_run t;
    const std::string pack = pack_executable();
    run_result r = t.run_as(pack, {"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, console("tivoka-pack " TIVOKA_VERSION "\n"));
    r = t.run_as(pack, {"--help"});
    EXPECT_EQ(r.status, 0);
    // Only the first line of the help is fixed; the rest can change without touching this test.
    EXPECT_EQ(r.out.rfind(console("Usage: tivoka-pack -o NEW ORIGINAL PICTURE...\n"), 0), 0u);
    // Each row has one mistake, except "-o new" alone, which lacks both the original and the
    // pictures: the original is the one to be reported.
    const std::vector<std::pair<std::vector<std::string>, std::string>> bad = {
        {{"CG.KWZ", "a.bmp"}, "no new archive named: give it with -o NEW"},
        {{"-o"}, "the new archive's path must follow -o"},
        {{"-o", "new", "CG.KWZ"}, "no picture given"},
        {{"-o", "new"}, "no original archive given"},
        {{"-o", "a", "-o", "b", "CG.KWZ", "x.bmp"}, "only one new archive is made; -o is given twice"},
        {{"--frames", "-o", "new", "CG.KWZ", "x.bmp"}, "unknown option --frames"},
    };
    for (const auto& [args, said] : bad) {
        SCOPED_TRACE(said);
        r = t.run_as(pack, args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(tool_messages(r.err), "tivoka-pack: " + said + "; try 'tivoka-pack --help'\n");
    }
}

}  // namespace

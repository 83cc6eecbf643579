// Names as users have them: in Japanese, accented, with spaces and with the marks a
// command line must quote, for the image, the BIN its sheet names, the output folder,
// the folder of edits and tivoka-pack's new sheet; and paths past Windows's 260
// characters. Each run writes what the same run with plain names writes, on Linux and
// (the reason for the test) under Wine, where the names go through the command line's
// UTF-16 and every file call.
#include <filesystem>
#include <map>

#include <gtest/gtest.h>

#include "archive_builder.h"
#include "disc_image_builder.h"
#include "disc_support.h"
#include "pack_support.h"
#include "tool_runner.h"

namespace fs = std::filesystem;
using namespace e2e;
using sample::bytes;

namespace {

bytes text(const std::string& s) { return bytes(s.begin(), s.end()); }

// What one name gives: the pictures tivoka writes from `<name>/<name>.cue` (whose BIN is
// `<name>.bin`) into `<name> pictures`, and what tivoka-pack writes from it and the
// edits in `<name> edits` into `<name> new/<name>.cue`, its sheet's FILE line put back
// to the plain name so that the sheets compare.
struct named_run {
    std::map<std::string, bytes> pictures, packed;
    std::string pack_err;
    int status = -1, pack_status = -1;
};

named_run run_named(pack_area& area, const std::string& name, const std::string& folder, const bytes& bin,
                    const std::string& edits) {
    named_run got;
    const std::string disc = area.folder(folder + "/" + name);
    sample::write_file(disc + "/" + name + ".bin", bin);
    const std::string sheet = sample::cue_sheet(name + ".bin", 1, bin.size() / 2352);
    sample::write_file(disc + "/" + name + ".cue", text(sheet));
    const std::string pictures = area.folder(folder + "/" + name + " pictures");
    const run_result extracted =
        area.t.run_as(tool_executable(), {"-q", "-o", tool_path(pictures), tool_path(disc + "/" + name + ".cue")});
    got.status = extracted.status;
    got.pictures = files_in(pictures);
    const std::string given = area.folder(folder + "/" + name + " edits");
    for (const auto& [file, content] : files_in(edits)) sample::write_file(given + "/" + file, content);
    const std::string made = area.folder(folder + "/" + name + " new");
    const run_result packed = area.t.run_as(
        pack_executable(), {"-o", tool_path(made + "/" + name + ".cue"), tool_path(disc + "/" + name + ".cue"), tool_path(given)});
    got.pack_status = packed.status;
    got.pack_err = packed.err;
    for (auto& [file, content] : files_in(made)) {
        std::string plain = file;
        plain.replace(0, name.size(), "NAME");
        std::string body(content.begin(), content.end());
        for (size_t at; (at = body.find(name + ".bin")) != std::string::npos;) body.replace(at, name.size(), "NAME");
        got.packed[plain] = plain.size() > 4 && plain.substr(plain.size() - 4) == ".cue" ? text(body) : content;
    }
    return got;
}

TEST(Names, EveryNameAUserGivesWorksAsAPlainOne) {
    tool_run reference;
    const std::string archive = sample_archive(reference);
    const bytes bin = sample::raw_data_track(sample::iso_image({{"CG.KWZ;1", sample::read_file(archive)}}), 1);
    pack_area area(sample::read_file(archive));
    const std::string pictures = area.extract(area.original, "extracted");
    const std::string edits = area.folder("edits");
    edit(pictures + "/CGKWZ002.BMP", edits + "/CGKWZ002.BMP", "pixel 0 0 1");

    const named_run plain = run_named(area, "game", "plain", bin, edits);
    ASSERT_EQ(plain.status, 0);
    ASSERT_EQ(plain.pack_status, 0) << plain.pack_err;
    ASSERT_EQ(plain.pictures.size(), 295u);
    ASSERT_EQ(plain.packed.size(), 2u);

    // Past 260 characters: the image, its BIN and every folder written, deep down.
    std::string deep = "deep";
    while (deep.size() < 300) deep += "/a folder of a long name";
    const struct {
        std::string what, name, folder;
    } cases[] = {
        {"Japanese", "ゲーム ディスク", "日本語"},
        {"accented", "Jürgen's Spiel", "Jürgen"},
        {"spaces", "my  game disc", "with spaces"},
        {"marks to quote", "it's & 100% (v1) [a;b] ~1", "quotes 'and' marks"},
        {"long", "game", deep},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const named_run got = run_named(area, c.name, c.folder, bin, edits);
        EXPECT_EQ(got.status, 0);
        EXPECT_EQ(got.pack_status, 0) << got.pack_err;
        EXPECT_TRUE(got.pictures == plain.pictures);
        EXPECT_TRUE(got.packed == plain.packed);
    }
}

// A message names the file as the user typed it, in UTF-8 when standard error is not a
// console.
TEST(Names, MessagesNameTheFileAsGiven) {
    tool_run t;
    const std::string folder = t.root() + "/ゲーム";
    fs::create_directories(folder);
    sample::write_file(folder + "/壊れた.cue", text("FILE \"なし.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"));
    const run_result r = t.run({tool_path(folder + "/壊れた.cue")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(tool_path(folder + "/壊れた.cue") + ": "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("なし.bin"), std::string::npos) << r.err;
}

}  // namespace

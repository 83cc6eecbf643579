// tivoka-pack's disc writer against hostile or careless originals, sheets, names and
// signals: no file nobody named is replaced, a kill at any step of publishing leaves the
// sheet and its BIN files all old or all new and a later run clears what is left, a
// sheet that would lose a track is refused, a file that shares the archive's sectors
// is kept, a Joliet name of another file is refused, and names from outside are made
// safe, in the sheet written and in what is printed.
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "archive_builder.h"
#include "disc_image_builder.h"
#include "image_tools.h"
#include "pack_support.h"
#include "tool_runner.h"

using namespace e2e;
using sample::bytes;
namespace fs = std::filesystem;

namespace {

void write_text(const std::string& path, const std::string& text) { sample::write_file(path, bytes(text.begin(), text.end())); }
std::string read_text(const std::string& path) {
    const bytes b = sample::read_file(path);
    return std::string(b.begin(), b.end());
}

// An original of one BIN, its data track then an audio track, with a sheet; and a
// picture that grows the archive, so that the audio moves.
struct sheet_area {
    pack_area area;
    std::string dir, picture, other;
    bytes audio = sample::audio_track(300);
    size_t data_sectors = 0;

    sheet_area() : area(archive_with_slack(10)) {
        const std::string tree = area.folder("tree");
        sample::write_file(tree + "/CG.KWZ", sample::read_file(area.original));
        shell("xorriso -no_rc -report_about FAILURE -as mkisofs -o '" + area.path("data.iso") + "' '" + tree + "' 2>/dev/null");
        const bytes iso = sample::read_file(area.path("data.iso"));
        data_sectors = iso.size() / SECTOR;
        bytes bin = sample::raw_data_track(iso, 1);
        bin.insert(bin.end(), audio.begin(), audio.end());
        dir = area.folder("discs") + "/";
        sample::write_file(dir + "game.bin", bin);
        write_text(dir + "game.cue", sheet("game.bin", position(data_sectors), position(data_sectors + 150)));
        const std::string pictures = area.extract(area.original, "pictures");
        picture = area.folder("grown") + "/CGKWZ001.BMP";
        edit(pictures + "/CGKWZ001.BMP", picture, "crop 64 64");
        other = area.folder("other") + "/CGKWZ001.BMP";
        edit(pictures + "/CGKWZ001.BMP", other, "crop 32 32");
    }
    static std::string sheet(const std::string& file, const std::string& index0, const std::string& index1) {
        return "FILE \"" + file + "\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    INDEX 00 " +
               index0 + "\n    INDEX 01 " + index1 + "\n";
    }
    run_result pack(const std::string& original, const std::string& made, const std::string& given) {
        return area.t.run_as(pack_executable(), {"-o", made, original, given});
    }
};

// What a reader of the sheet at `sheet` finds: the sheet's tracks, and the bytes of each
// file it names, beside it.
struct sheet_view {
    std::vector<sheet_track> tracks;
    std::vector<bytes> files;
    bool operator==(const sheet_view& o) const {
        if (tracks.size() != o.tracks.size() || files != o.files) return false;
        for (size_t i = 0; i < tracks.size(); ++i)
            if (tracks[i].mode != o.tracks[i].mode || tracks[i].index0 != o.tracks[i].index0 ||
                tracks[i].index1 != o.tracks[i].index1)
                return false;
        return true;
    }
};
sheet_view view_of(const std::string& sheet) {
    sheet_view v;
    if (!fs::exists(sheet)) return v;
    v.tracks = sheet_tracks(read_text(sheet));
    std::string last;
    for (const sheet_track& t : v.tracks) {
        if (t.file == last) continue;
        last = t.file;
        const std::string path = fs::path(sheet).parent_path().string() + "/" + t.file;
        v.files.push_back(fs::exists(path) ? sample::read_file(path) : bytes{'?'});
    }
    return v;
}

std::vector<std::string> hidden_in(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string()[0] == '.') names.push_back(e.path().filename().string());
    return names;
}

TEST(PackAttack, FilesNobodyNamedAreNeverReplaced) {
    if (under_wine()) GTEST_SKIP() << "the images are made by Linux programs";
    sheet_area s;
    const std::string out = s.area.folder("out") + "/";
    const bytes notes = {'n', 'o', 't', 'e', 's'};
    sample::write_file(out + "new.bin", notes);
    run_result r = s.pack(s.dir + "game.cue", out + "new.cue", s.picture);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tivoka-pack: -o " + out + "new.cue: its file " + out + "new.bin is there already and " + out +
                         "new.cue does not name it; tivoka-pack replaces no file it was not asked to (move it away, or "
                         "name another NEW)\n");
    EXPECT_EQ(sample::read_file(out + "new.bin"), notes);
    EXPECT_FALSE(fs::exists(out + "new.cue"));
    // The BIN file a sheet of the same name names is that sheet's, and is replaced with it.
    fs::remove(out + "new.bin");
    ASSERT_EQ(s.pack(s.dir + "game.cue", out + "new.cue", s.other).status, 0);
    const sheet_view earlier = view_of(out + "new.cue");
    r = s.pack(s.dir + "game.cue", out + "new.cue", s.picture);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(view_of(out + "new.cue") == earlier);
    // -o naming a picture given, or a path in a folder given, before anything is read.
    const std::string folder = fs::path(s.picture).parent_path().string();
    const bytes before = sample::read_file(s.picture);
    r = s.pack(s.dir + "game.cue", s.picture, s.picture);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tivoka-pack: -o " + s.picture + " is a picture given, which is never written\n");
    r = s.pack(s.dir + "game.cue", folder + "/new.cue", folder);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tivoka-pack: -o " + folder + "/new.cue lies inside " + folder +
                         ", a folder of the pictures given, which is never written into\n");
    EXPECT_EQ(sample::read_file(s.picture), before);
    EXPECT_FALSE(fs::exists(folder + "/new.cue"));
}

// A disc's sectors are addressed up to 99:59:74 (449,850 sectors after the 2-second
// pregap): one more is refused, with nothing written; past 79:59:74 the image is
// written, with a line that it no longer fits an 80-minute CD. The tests' build counts
// the long audio program without its bytes.
TEST(PackAttack, AnImageOfMoreMinutesThanACdHolds) {
    if (under_wine()) GTEST_SKIP() << "the hook is the Linux tests' build's";
    sheet_area s;
    const std::string plain = s.area.folder("plain") + "/";
    ASSERT_EQ(s.pack(s.dir + "game.cue", plain + "new.cue", s.picture).status, 0);
    const uint64_t sectors = fs::file_size(plain + "new.bin") / 2352;
    struct {
        uint64_t disc_sectors;
        int status;
        std::string line;  // said of the new image, before its summary or alone
    } cases[] = {
        {359850, 0, ""},
        {359851, 0, "new.cue: it plays 80:00:01, longer than an 80-minute CD holds (79:59:74)\n"},
        {449850, 0, "new.cue: it plays 100:00:00, longer than an 80-minute CD holds (79:59:74)\n"},
        {449851, 1, "new.cue not written: it would pass 99:59:74, the last address a CD's sectors can give\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.disc_sectors) + " sectors");
        const std::string out = s.area.folder("long-" + std::to_string(c.disc_sectors)) + "/";
        s.area.t.set_env("TIVOKA_MORE_AUDIO_SECTORS", std::to_string(c.disc_sectors - sectors));
        const run_result r = s.pack(s.dir + "game.cue", out + "new.cue", s.picture);
        s.area.t.set_env("TIVOKA_MORE_AUDIO_SECTORS", "");
        EXPECT_EQ(r.status, c.status);
        if (c.status == 0) {
            EXPECT_EQ(r.err, "");
            const std::string said = c.line.empty() ? "" : "tivoka-pack: " + out + c.line;
            EXPECT_EQ(r.out.find(said + "tivoka-pack: " + out + "new.cue and " + out + "new.bin written"),
                      r.out.rfind("\n", r.out.size() - 2) + 1 - said.size()) << r.out;
            EXPECT_TRUE(sample::read_file(out + "new.bin") == sample::read_file(plain + "new.bin"));
        } else {
            EXPECT_EQ(r.err, "tivoka-pack: " + out + c.line);
            EXPECT_EQ(files_in(out).size(), 0u);
        }
    }
}

// Killed dead at each step of publishing over an earlier run's files, the sheet and its
// BIN files read all old or all new; the next run finishes or removes what was left.
TEST(PackAttack, AKillAtEveryStepOfPublishingLeavesAllOldOrAllNew) {
    if (under_wine()) GTEST_SKIP() << "the hook is the Linux tests' build's";
    sheet_area s;
    const std::string whole = s.area.folder("whole") + "/";
    ASSERT_EQ(s.pack(s.dir + "game.cue", whole + "new.cue", s.picture).status, 0);
    const sheet_view complete = view_of(whole + "new.cue");
    bool ran_to_the_end = false;
    for (int step = 1; step < 20 && !ran_to_the_end; ++step) {
        SCOPED_TRACE("killed at step " + std::to_string(step));
        const std::string out = s.area.folder("step-" + std::to_string(step)) + "/";
        ASSERT_EQ(s.pack(s.dir + "game.cue", out + "new.cue", s.other).status, 0);
        const sheet_view old = view_of(out + "new.cue");
        s.area.t.set_env("TIVOKA_KILL_AT_STEP", std::to_string(step));
        const run_result r = s.pack(s.dir + "game.cue", out + "new.cue", s.picture);
        s.area.t.set_env("TIVOKA_KILL_AT_STEP", "");
        ran_to_the_end = r.status == 0;
        if (!ran_to_the_end) {
            EXPECT_EQ(r.status, 128 + SIGKILL);
        }
        const sheet_view now = view_of(out + "new.cue");
        EXPECT_TRUE(now == old || now == complete) << "neither the old files nor the new";
        // The next run into that folder leaves nothing of the killed one, and a
        // committed publishing finished.
        ASSERT_EQ(s.pack(s.dir + "game.cue", out + "other.cue", s.other).status, 0);
        EXPECT_TRUE(hidden_in(out).empty()) << hidden_in(out)[0];
        EXPECT_TRUE(view_of(out + "new.cue") == now);
        if (now == complete) {
            EXPECT_EQ(read_text(out + "new.cue"), read_text(whole + "new.cue"));
        }
    }
    EXPECT_TRUE(ran_to_the_end);
}

TEST(PackAttack, SheetsThatWouldLoseATrackAreRefused) {
    if (under_wine()) GTEST_SKIP() << "the images are made by Linux programs";
    sheet_area s;
    struct bad_sheet {
        std::string what, index0, index1, said;
    } cases[] = {
        {"track 2 begins inside the data track", "00:00:00", position(s.data_sectors + 150),
         "line 5 of the sheet: its INDEX goes back before the track or the INDEX before it"},
        {"INDEX 01 before INDEX 00", position(s.data_sectors + 150), position(s.data_sectors),
         "line 6 of the sheet: its INDEX goes back before the track or the INDEX before it"},
        {"track 2 inside the data track's file system", position(s.data_sectors - 20), position(s.data_sectors - 10),
         "line 5 of the sheet: its INDEX lies inside the data track"},
        {"INDEX 01 past the file's end", position(s.data_sectors + 10), position(s.data_sectors + 5000),
         "line 6 of the sheet: its INDEX lies past the end of its file"},
    };
    for (const bad_sheet& c : cases) {
        SCOPED_TRACE(c.what);
        write_text(s.dir + "bad.cue", sheet_area::sheet("game.bin", c.index0, c.index1));
        const std::string made = s.area.path("bad-out/new.cue");
        const run_result r = s.pack(s.dir + "bad.cue", made, s.picture);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "tivoka-pack: " + s.dir + "bad.cue: " + c.said +
                             ", so its tracks cannot be laid out again without losing one\n");
        EXPECT_FALSE(fs::exists(made));
    }
}

// The directory record of `name` in the root of the ISO image, patched by `patch`
// (given the record's bytes); the image written back.
void patch_record(const std::string& image, const std::string& name, bool joliet,
                  const std::function<void(uint8_t*)>& patch) {
    bytes iso = sample::read_file(image);
    for (size_t s = 16; s < 32; ++s) {
        const uint8_t* d = &iso[s * SECTOR];
        if (d[0] == 255) break;
        const bool is_joliet = d[0] == 2 && d[88] == '%';
        if ((d[0] == 1 && joliet) || (d[0] == 2 && !joliet) || (d[0] != 1 && !is_joliet)) continue;
        const size_t root = d[156 + 2] | d[156 + 3] << 8 | d[156 + 4] << 16;
        for (size_t at = root * SECTOR; iso[at] != 0; at += iso[at]) {
            std::string recorded;
            for (size_t k = 0; k < iso[at + 32]; k += joliet ? 2 : 1) recorded.push_back(char(iso[at + 33 + k + (joliet ? 1 : 0)]));
            if (recorded.substr(0, recorded.find(';')) == name) patch(&iso[at]);
        }
    }
    sample::write_file(image, iso);
}
void put_both(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = at[7 - i] = uint8_t(value >> (8 * i));
}

TEST(PackAttack, FilesThatShareTheArchivesSectorsAreKeptAndOtherViewsRefused) {
    if (under_wine()) GTEST_SKIP() << "the images are made by Linux programs";
    pack_area area(archive_with_slack(1000));
    const std::string tree = area.folder("tree");
    sample::write_file(tree + "/A.BIN", bytes(2048, 'a'));
    sample::write_file(tree + "/B.BIN", bytes(8192, 'b'));
    sample::write_file(tree + "/CG.KWZ", sample::read_file(area.original));
    const std::string iso = area.path("shared.iso");
    shell("xorriso -no_rc -report_about FAILURE -as mkisofs -J -o '" + iso + "' '" + tree + "' 2>/dev/null");
    const auto listed = iso_listing(iso, false);
    // B.BIN made to begin where A.BIN does and reach two sectors into the archive.
    const uint64_t a = listed.at("A.BIN").sector, archive_at = listed.at("CG.KWZ").sector;
    ASSERT_EQ(archive_at, a + 5);  // A.BIN (1 sector), B.BIN (4), then the archive
    patch_record(iso, "B.BIN", false, [&](uint8_t* r) {
        put_both(r + 2, uint32_t(archive_at - 2));
        put_both(r + 10, 4 * 2048);
    });
    const bytes b_before = bytes_of(output_of("isoinfo -i '" + iso + "' -x '/B.BIN;1'"));
    ASSERT_EQ(b_before.size(), 8192u);
    const std::string pictures = area.extract(area.original, "pictures"), edited = area.folder("edits") + "/CGKWZ001.BMP";
    edit(pictures + "/CGKWZ001.BMP", edited, "pixel 0 0 2");
    const std::string made = area.path("new.iso");
    run_result r = area.t.run_as(pack_executable(), {"-o", made, iso, edited});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("CG.KWZ moved to sector"), std::string::npos) << r.out;
    EXPECT_EQ(bytes_of(output_of("isoinfo -i '" + made + "' -x '/B.BIN;1'")), b_before);

    // Joliet's CG.KWZ made to name A.BIN's sectors: another file than the primary's.
    patch_record(iso, "CG.KWZ", true, [&](uint8_t* r) { put_both(r + 2, uint32_t(a)); });
    r = area.t.run_as(pack_executable(), {"-o", area.path("joliet.iso"), iso, edited});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Joliet's root directory names another CG.KWZ (at sector " + std::to_string(a) +
                         ") than the primary volume's"),
              std::string::npos)
        << r.err;
}

TEST(PackAttack, NamesFromOutsideAreMadeSafe) {
    if (under_wine()) GTEST_SKIP() << "the images are made by Linux programs";
    sheet_area s;
    // A file per track, the audio one's extension holding a terminal's escapes; the
    // sheet's FILE lines without blanks.
    const bytes bin = sample::read_file(s.dir + "game.bin");
    const size_t data_bytes = s.data_sectors * 2352;
    const std::string odd = "game.b\x1b]0;owned\x07in";
    sample::write_file(s.dir + "data.bin", bytes(bin.begin(), bin.begin() + long(data_bytes)));
    sample::write_file(s.dir + odd, bytes(bin.begin() + long(data_bytes), bin.end()));
    write_text(s.dir + "odd.cue", "FILE\"data.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\nFILE \"" + odd +
                                      "\" BINARY\n  TRACK 02 AUDIO\n    INDEX 00 00:00:00\n    INDEX 01 00:02:00\n");
    const std::string out = s.area.folder("out") + "/";
    run_result r = s.pack(s.dir + "odd.cue", out + "new.cue", s.picture);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << r.out;
    const std::string sheet = read_text(out + "new.cue");
    EXPECT_EQ(sheet.find("data.bin"), std::string::npos) << sheet;
    EXPECT_NE(sheet.find("FILE \"new (Track 1).bin\" BINARY"), std::string::npos) << sheet;
    EXPECT_NE(sheet.find("FILE \"new (Track 2).bin\" BINARY"), std::string::npos) << sheet;
    EXPECT_EQ(sample::read_file(out + "new (Track 2).bin"), s.audio);
    // A path of the user's with escapes in it is printed with them shown, not obeyed.
    const std::string escaped_dir = s.area.folder("a\x1b[2Jb") + "/";
    r = s.pack(s.dir + "game.cue", escaped_dir + "new.iso", s.picture);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("a\\x1B[2Jb"), std::string::npos) << r.err;
    // A sheet cannot name a file whose name holds a double quote.
    r = s.pack(s.dir + "game.cue", out + "a\"b.cue", s.picture);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tivoka-pack: -o " + out + "a\"b.cue: a sheet cannot name a file whose name holds a double quote\n");
    // A long name is written: the staged folder's own name is short.
    const std::string long_name = out + std::string(240, 'n') + ".cue";
    r = s.pack(s.dir + "game.cue", long_name, s.picture);
    EXPECT_EQ(r.status, 0) << r.err;
    // Two files that would get one name.
    write_text(s.dir + "twice.cue", "FILE \"data.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\nFILE \"" + odd +
                                        "\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
    r = s.pack(s.dir + "twice.cue", out + "twice.cue", s.picture);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("two of its files would both be " + out + "twice (Track 1).bin"), std::string::npos) << r.err;
}

// The proof compares each file's sectors once, merged: an ISO image of thousands of
// files costs what its bytes cost.
TEST(PackAttack, TheProofOfManyFilesCostsWhatTheirBytesCost) {
    if (under_wine()) GTEST_SKIP() << "the images are made by Linux programs";
    pack_area area(archive_with_slack(1000));
    const std::string tree = area.folder("tree");
    sample::write_file(tree + "/CG.KWZ", sample::read_file(area.original));
    for (int k = 0; k < 8000; ++k) std::ofstream(tree + "/F" + std::to_string(k)) << k;
    const std::string iso = area.path("many.iso");
    shell("xorriso -no_rc -report_about FAILURE -as mkisofs -o '" + iso + "' '" + tree + "' 2>/dev/null");
    const std::string pictures = area.extract(area.original, "pictures"), edited = area.folder("edits") + "/CGKWZ001.BMP";
    edit(pictures + "/CGKWZ001.BMP", edited, "pixel 0 0 2");
    const run_result r = area.t.run_as(pack_executable(), {"-o", area.path("new.iso"), iso, edited});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_LT(r.seconds, 5.0);
}

}  // namespace

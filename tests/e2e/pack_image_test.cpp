// tivoka-pack writing a disc image: the original as users have it (an ISO image made
// by xorriso with Joliet and Rock Ridge names, raw sectors with their error codes, BIN
// files with audio tracks), pictures edited by Pillow, and the new image read back by
// the tools users have (isoinfo, bsdtar), by a checker of raw sectors of the tests' own,
// and by tivoka.
#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "archive_builder.h"
#include "disc_image_builder.h"
#include "disc_support.h"
#include "image_tools.h"
#include "pack_support.h"
#include "tool_runner.h"

using namespace e2e;
using sample::bytes;
namespace fs = std::filesystem;

namespace {

// A scratch area with the original made by xorriso from a folder holding the archive and
// the files `others` (name and size), and the pictures tivoka extracts from it.
struct image_area {
    pack_area area;
    std::string iso = area.path("game.iso"), pictures;
    bytes archive;

    // Without `padded`, the image ends with its last file, as xorriso's -no-pad makes it.
    image_area(const bytes& a, const std::map<std::string, size_t>& others, bool padded = true) : area(a), archive(a) {
        const std::string tree = area.folder("tree");
        sample::write_file(tree + "/CG.KWZ", a);
        fs::create_directories(tree + "/DATA");
        for (const auto& [name, size] : others) {
            bytes content(size);
            for (size_t i = 0; i < size; ++i) content[i] = uint8_t(i * 7 + name.size());
            sample::write_file(tree + "/" + name, content);
        }
        shell("xorriso -no_rc -report_about FAILURE -as mkisofs -J -R " + std::string(padded ? "" : "-no-pad ") + "-o '" +
              iso + "' '" + tree + "' 2>/dev/null");
        pictures = area.extract(area.original, "pictures");
    }
    run_result pack(const std::string& made, const std::vector<std::string>& given) { return pack_from(iso, made, given); }
    run_result pack_from(const std::string& original, const std::string& made, const std::vector<std::string>& given) {
        std::vector<std::string> args = {"-o", made, original};
        args.insert(args.end(), given.begin(), given.end());
        return area.t.run_as(pack_executable(), args);
    }
    // The picture of entry 1 made `width` x `height` by Pillow (a larger canvas adds
    // pixels of index 0), in the folder `folder`.
    std::string edited(const std::string& folder, int width, int height) {
        area.folder(folder);
        const std::string out = area.path(folder + "/CGKWZ001.BMP");
        edit(pictures + "/CGKWZ001.BMP", out, "crop " + std::to_string(width) + " " + std::to_string(height));
        return out;
    }
};

// tivoka writes from the image exactly what it writes from the archive.
void expect_same_extraction(pack_area& area, const std::string& image, const std::string& archive) {
    const std::string from_image = area.extract(image, "from-image-" + fs::path(image).filename().string());
    const std::string from_archive = area.extract(archive, "from-archive-" + fs::path(archive).filename().string());
    EXPECT_EQ(files_in(from_image), files_in(from_archive));
    EXPECT_FALSE(files_in(from_image).empty());
}

TEST(PackImage, AnIsoImageKeepsEveryOtherFileAndNamesTheNewArchiveInEveryVolume) {
    if (under_wine()) GTEST_SKIP() << "the image tools are Linux programs";
    struct iso_case {
        const char* what;
        size_t slack;
        std::map<std::string, size_t> others;  // xorriso lays files out by name: A before CG, Z after
        int width, height;                     // the picture given for entry 1
        const char* where;                     // "kept" or "moved"
        bool padded = true;
    } cases[] = {
        {"unchanged", 1000, {{"A.TXT", 3000}, {"ZZ.TXT", 5000}}, 4, 2, "kept"},
        {"an edit that fits the last sector", 1000, {{"A.TXT", 3000}, {"ZZ.TXT", 5000}}, 6, 2, "kept"},
        {"an edit that grows where nothing follows", 10, {{"A.TXT", 3000}}, 64, 64, "kept", false},
        {"an edit that grows before the image's padding", 10, {{"A.TXT", 3000}}, 64, 64, "moved"},
        {"an edit that grows before another file", 10, {{"A.TXT", 3000}, {"ZZ.TXT", 5000}, {"DATA/ZZ.BIN", 9000}},
         64, 64, "moved"},
    };
    for (const iso_case& c : cases) {
        SCOPED_TRACE(c.what);
        image_area image(archive_with_slack(c.slack), c.others, c.padded);
        const std::string picture = image.edited("edited", c.width, c.height);
        const std::string made_archive = image.area.path("new.kwz"), made = image.area.path("out/new.iso");
        const run_result archive_run = image.pack(made_archive, {picture});
        ASSERT_EQ(archive_run.status, 0) << archive_run.err;
        const run_result r = image.pack(made, {picture});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");

        const auto before = iso_listing(image.iso, false), after = iso_listing(made, false);
        const auto joliet = iso_listing(made, true);
        const bool changed = c.width != 4;
        const uint64_t sector = after.at("CG.KWZ").sector;
        const std::string line = "tivoka-pack: " + made + " written: CG.KWZ " + c.where + (c.where[0] == 'k' ? " at" : " to") +
                                 " sector " + std::to_string(sector) + ", " + (changed ? "1 picture" : "0 pictures") +
                                 " replaced\n";
        EXPECT_TRUE(r.out.size() >= line.size() && r.out.compare(r.out.size() - line.size(), line.size(), line) == 0)
            << r.out;
        const bytes new_archive = sample::read_file(made_archive);
        EXPECT_EQ(after.at("CG.KWZ").size, new_archive.size());
        EXPECT_EQ(joliet.at("CG.KWZ").sector, sector);
        EXPECT_EQ(joliet.at("CG.KWZ").size, new_archive.size());
        if (c.where[0] == 'k') {
            EXPECT_EQ(sector, before.at("CG.KWZ").sector);
        } else {
            for (const auto& [name, file] : before) {
                if (name != "CG.KWZ") {
                    EXPECT_GT(sector, file.sector + (file.size + SECTOR - 1) / SECTOR - 1) << name;
                }
            }
        }
        const bytes old_image = sample::read_file(image.iso), new_image = sample::read_file(made);
        // A moved archive lies past every byte the original held: its padding stays.
        if (c.where[0] == 'm') {
            EXPECT_GE(sector * SECTOR, old_image.size());
        }
        const uint64_t end = sector + (new_archive.size() + SECTOR - 1) / SECTOR;
        EXPECT_GE(volume_size(made), end);
        EXPECT_EQ(new_image.size(), std::max<uint64_t>(old_image.size(), end * SECTOR));
        if (!changed) {
            EXPECT_TRUE(new_image == old_image) << "an unchanged pack changed the image";
        }
        // Every other file as it was, by isoinfo's listing and by bsdtar's extraction.
        for (const auto& [name, file] : before) {
            if (name != "CG.KWZ") {
                EXPECT_EQ(after.at(name).sector, file.sector) << name;
            }
        }
        const std::string extracted = image.area.folder("bsdtar-" + std::to_string(&c - cases));
        shell("bsdtar -xf '" + made + "' -C '" + extracted + "'");
        EXPECT_EQ(sample::read_file(extracted + "/CG.KWZ"), new_archive);
        for (const auto& [name, size] : c.others)
            EXPECT_EQ(sample::read_file(extracted + "/" + name), sample::read_file(image.area.path("tree/" + name))) << name;
        expect_same_extraction(image.area, made, made_archive);
    }
}

TEST(PackImage, TheSectorCheckerFindsAFaultySector) {
    if (under_wine()) GTEST_SKIP() << "the checker is a Linux program";
    tool_run t;
    const bytes iso = sample::iso_image({{"CG.KWZ;1", bytes(5000, 7)}});
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        bytes raw = sample::raw_data_track(iso, mode);
        const std::string path = t.root() + "/track.bin";
        sample::write_file(path, raw);
        const uint64_t sectors = raw.size() / 2352;
        EXPECT_EQ(raw_sector_faults(path, 2352, 0, sectors, 0), "0\n");
        EXPECT_EQ(raw_sector_faults(path, 2352, 0, sectors, 1), "sector 0: header gives sector 0\n1\n");
        // A data byte breaks the EDC; a byte of either ECC layer, a vector of that layer.
        for (const auto& [byte, fault] : std::vector<std::pair<size_t, std::string>>{
                 {500, "EDC"}, {2100, "ECC P vector 24"}, {2300, "ECC Q vector 0"}}) {
            bytes broken = raw;
            broken[2352 * 3 + byte] ^= 0x10;
            sample::write_file(path, broken);
            EXPECT_EQ(raw_sector_faults(path, 2352, 0, sectors, 0), "sector 3: " + fault + "\n1\n");
        }
    }
}

// An original of raw sectors as users have them, made from the ISO image: its medium
// (the file named), and the audio bytes it holds, if any.
struct raw_original {
    std::string what, medium;
    bytes audio;
    std::vector<std::string> made;  // the new image's files besides the sheet
    std::string left_out;           // a file whose subchannel is not carried over
    uint64_t data_sectors = 0;      // of the original's data track
};

void write_text(const std::string& path, const std::string& text) { sample::write_file(path, bytes(text.begin(), text.end())); }

raw_original make_original(image_area& image, const std::string& kind) {
    const bytes iso = sample::read_file(image.iso);
    const size_t sectors = iso.size() / SECTOR;
    const std::string dir = image.area.folder("original-" + kind) + "/";
    raw_original o{kind, "", {}, {}, ""};
    const bytes audio = sample::audio_track(300);
    if (kind == "one BIN, MODE1, audio after") {
        bytes bin = sample::raw_data_track(iso, 1);
        bin.insert(bin.end(), audio.begin(), audio.end());
        sample::write_file(dir + "game.bin", bin);
        // The audio track's two seconds of pregap lie in the file, before its INDEX 01.
        write_text(dir + "game.cue", "REM made by the test\r\nFILE \"game.bin\" BINARY\r\n  TRACK 01 MODE1/2352\r\n"
                                             "    INDEX 01 00:00:00\r\n  TRACK 02 AUDIO\r\n    FLAGS DCP\r\n"
                                             "    INDEX 00 " + position(sectors) + "\r\n    INDEX 01 " +
                                             position(sectors + 150) + "\r\n");
        o = {kind, dir + "game.cue", audio, {"new.bin"}, ""};
    } else if (kind == "one BIN, MODE2") {
        sample::write_file(dir + "game.bin", sample::raw_data_track(iso, 2));
        write_text(dir + "game.cue", sample::cue_sheet("game.bin", 2, sectors));
        o = {kind, dir + "game.cue", {}, {"new.bin"}, ""};
    } else if (kind == "a file per track") {
        sample::write_file(dir + "game (Track 1).bin", sample::raw_data_track(iso, 1));
        sample::write_file(dir + "game (Track 2).bin", audio);
        write_text(dir + "game.cue", "FILE \"game (Track 1).bin\" BINARY\n  TRACK 01 MODE1/2352\n"
                                             "    INDEX 01 00:00:00\nFILE \"game (Track 2).bin\" BINARY\n"
                                             "  TRACK 02 AUDIO\n    INDEX 00 00:00:00\n    INDEX 01 00:02:00\n");
        o = {kind, dir + "game.cue", audio, {"new (Track 1).bin", "new (Track 2).bin"}, ""};
    } else if (kind == "MDS of frames with subchannel") {
        sample::write_file(dir + "game.mdf", sample::with_subchannel(sample::raw_data_track(iso, 1)));
        sample::write_file(dir + "game.mds", sample::mds_descriptor(2448, 0, "*.mdf"));
        o = {kind, dir + "game.mds", {}, {"new.bin"}, dir + "game.mdf"};
    } else if (kind == "CCD, audio first") {
        bytes img = audio;
        const bytes data = sample::raw_data_track(iso, 1);
        img.insert(img.end(), data.begin(), data.end());
        sample::write_file(dir + "game.img", img);
        write_text(dir + "game.ccd", sample::ccd_descriptor(1, 300));
        sample::write_file(dir + "game.sub", bytes(96 * (img.size() / 2352), 0));
        o = {kind, dir + "game.ccd", audio, {"new.bin"}, dir + "game.sub"};
    } else if (kind == "NRG") {
        sample::write_file(dir + "game.nrg", sample::nrg_image(sample::raw_data_track(iso, 1), 2352, 0, 2, 0));
        o = {kind, dir + "game.nrg", {}, {"new.bin"}, ""};
    } else {
        o = {kind, image.iso, {}, {"new.bin"}, ""};
    }
    o.data_sectors = sectors;
    return o;
}

TEST(PackImage, ABinAndCueImageOfEveryOriginalReadsWithoutAnError) {
    if (under_wine()) GTEST_SKIP() << "the image tools are Linux programs";
    // The archive outgrows the two seconds of padding xorriso leaves after the files, so
    // that the data track grows and the tracks after it move.
    image_area image(archive_with_slack(10, 400 * 1024), {{"A.TXT", 3000}, {"ZZ.TXT", 5000}});
    const std::string picture = image.edited("edited", 64, 64);
    const std::string made_archive = image.area.path("new.kwz");
    ASSERT_EQ(image.pack(made_archive, {picture}).status, 0);
    const bytes new_archive = sample::read_file(made_archive);
    for (const std::string kind : {"one BIN, MODE1, audio after", "one BIN, MODE2", "a file per track",
                                   "MDS of frames with subchannel", "CCD, audio first", "NRG", "ISO"}) {
        SCOPED_TRACE(kind);
        const raw_original o = make_original(image, kind);
        const std::string out = image.area.folder("out-" + std::to_string(std::hash<std::string>()(kind))) + "/";
        const run_result r = image.pack_from(o.medium, out + "new.cue", {picture});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        std::string files = out + "new.cue";
        for (size_t i = 0; i < o.made.size(); ++i) files += (i + 1 == o.made.size() ? " and " : ", ") + out + o.made[i];
        std::smatch m;
        ASSERT_TRUE(std::regex_search(r.out, m, std::regex("tivoka-pack: (.*) written: CG.KWZ moved to sector ([0-9,]+), "
                                                           "1 picture replaced\n$")))
            << r.out;
        EXPECT_EQ(m[1], files);
        const std::string left_out = o.left_out + ": its subchannel data is left out, as a CUE sheet's BIN files hold none\n";
        EXPECT_EQ(r.out.find(left_out) != std::string::npos, !o.left_out.empty()) << r.out;
        const std::vector<std::string> in_folder = [&] {
            std::vector<std::string> names;
            for (const auto& [name, content] : files_in(out)) names.push_back(name);
            return names;
        }();
        std::vector<std::string> expected = o.made;
        expected.push_back("new.cue");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(in_folder, expected);

        // The sheet, read as the test reads sheets: the data track and the audio after it.
        const bytes sheet = sample::read_file(out + "new.cue");
        const auto tracks = sheet_tracks(std::string(sheet.begin(), sheet.end()));
        ASSERT_FALSE(tracks.empty());
        size_t data = 0;
        while (data < tracks.size() && tracks[data].mode == "AUDIO") ++data;
        ASSERT_LT(data, tracks.size());
        const sheet_track& d = tracks[data];
        const uint32_t frame = d.mode == "MODE1/2048" ? 2048 : 2352;
        // An ISO image's sectors are made raw MODE1 ones, which every reader of sheets takes.
        EXPECT_EQ(d.mode, kind == std::string("one BIN, MODE2") ? "MODE2/2352" : "MODE1/2352");
        const bytes bin = sample::read_file(out + d.file);
        uint64_t data_sectors = (bin.size() / frame) - d.index1;
        if (data + 1 < tracks.size() && tracks[data + 1].file == d.file) data_sectors = tracks[data + 1].index0 - d.index1;
        if (frame == 2352) {
            EXPECT_EQ(raw_sector_faults(out + d.file, 2352, d.index1, data_sectors, 0), "0\n");
        }
        if (!o.audio.empty()) {
            const sheet_track& a = data + 1 < tracks.size() ? tracks[data + 1] : tracks[0];
            ASSERT_EQ(a.mode, "AUDIO");
            // The data track grew: an audio track after it in its file moved on.
            if (a.file == d.file && data < tracks.size() - 1) {
                EXPECT_GT(a.index0, d.index1 + o.data_sectors);
            }
            const bytes audio_file = sample::read_file(out + a.file);
            ASSERT_GE(audio_file.size(), a.index0 * 2352 + o.audio.size());
            EXPECT_TRUE(bytes(audio_file.begin() + long(a.index0 * 2352),
                              audio_file.begin() + long(a.index0 * 2352 + o.audio.size())) == o.audio);
        }
        expect_same_extraction(image.area, out + "new.cue", made_archive);
        if (kind == std::string("one BIN, MODE1, audio after")) {
            // bchunk splits the image as burners and emulators read it.
            shell("cd '" + out + "' && bchunk new.bin new.cue track >/dev/null");
            const std::string extracted = image.area.folder("bchunk");
            shell("bsdtar -xf '" + out + "track01.iso' -C '" + extracted + "'");
            EXPECT_EQ(sample::read_file(extracted + "/CG.KWZ"), new_archive);
            EXPECT_EQ(sample::read_file(extracted + "/ZZ.TXT"), sample::read_file(image.area.path("tree/ZZ.TXT")));
        }
    }
}

TEST(PackImage, WhatCannotBeRebuiltIsRefusedWithTheWayToMasterIt) {
    if (under_wine()) GTEST_SKIP() << "the image tools are Linux programs";
    image_area image(archive_with_slack(1000), {{"A.TXT", 3000}});
    const std::string picture = image.edited("edited", 6, 2);
    const std::string dir = image.area.folder("discs") + "/";
    const bytes raw = sample::raw_data_track(sample::read_file(image.iso), 1);
    sample::write_file(dir + "x.bin", raw);
    write_text(dir + "y.cue", "FILE \"x.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n");
    write_text(dir + "sessions.cue", "REM SESSION 01\nFILE \"x.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
                                     "REM SESSION 02\nFILE \"x.bin\" BINARY\n  TRACK 02 MODE1/2352\n    INDEX 01 00:00:00\n");
    const std::string folder = image.area.path("orig");
    const std::string master = "; write the archive (-o NEW.KWZ) and master an image from it with xorriso, as man "
                               "tivoka-pack shows\n";
    struct refusal {
        std::string original, made, line;
    } cases[] = {
        {folder, dir + "new.iso",
         "-o " + dir + "new.iso names a disc image, but " + folder + " is a folder, which has no disc to rebuild" + master},
        {image.area.original, dir + "new.cue",
         "-o " + dir + "new.cue names a disc image, but " + image.area.original +
             " is the archive itself, which has no disc to rebuild" + master},
        {dir + "sessions.cue", dir + "new.iso",
         "-o " + dir + "new.iso names a disc image, but " + dir +
             "sessions.cue holds several sessions, which tivoka-pack does not rebuild" + master},
        {dir + "y.cue", dir + "x.cue",
         "-o " + dir + "x.cue: its file " + dir + "x.bin names " + dir +
             "x.bin, a file of the original's disc image, which is never written\n"},
    };
    for (const refusal& c : cases) {
        SCOPED_TRACE(c.made + " from " + c.original);
        const auto before = files_in(dir);
        const run_result r = image.pack_from(c.original, c.made, {picture});
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "tivoka-pack: " + c.line);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(files_in(dir), before);
    }
}

// An interrupt at any moment leaves the sheet and its BIN either both new and whole or
// both as they were, and nothing of the work behind.
TEST(PackImage, AnInterruptedImageLeavesEveryNameAsItWas) {
    if (under_wine()) GTEST_SKIP() << "the image tools are Linux programs";
    image_area image(archive_with_slack(10, 24 << 20), {{"A.TXT", 3000}, {"ZZ.TXT", 5000}});
    const std::string picture = image.edited("edited", 64, 64);
    const raw_original o = make_original(image, "one BIN, MODE1, audio after");
    const std::string whole = image.area.folder("whole") + "/";
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(image.pack_from(o.medium, whole + "new.cue", {picture}).status, 0);
    const long run_us = long(std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                                   started).count());
    const auto complete = files_in(whole);
    // An earlier run's files, of another edit, which a run may replace.
    const std::string earlier = image.area.folder("earlier") + "/";
    ASSERT_EQ(image.pack_from(o.medium, earlier + "new.cue", {image.edited("other", 32, 32)}).status, 0);
    const auto old = files_in(earlier);
    ASSERT_NE(old, complete);
    std::mt19937 random(20261221);
    for (int i = 0; i < 18; ++i) {
        const int signal_number = i % 3 == 0 ? SIGINT : i % 3 == 1 ? SIGTERM : SIGHUP;
        const std::string out = image.area.folder("stopped-" + std::to_string(i)) + "/";
        // Half the runs replace the files of an earlier one.
        const bool replacing = i % 4 >= 2;
        if (replacing)
            for (const auto& [name, content] : old) sample::write_file(out + name, content);
        // Some runs end before the signal comes.
        const long delay = long(random() % uint32_t(run_us * 3 / 2 + 1));
        SCOPED_TRACE("signal " + std::to_string(signal_number) + " after " + std::to_string(delay) + " us");
        image.area.t.signal_after(signal_number, delay);
        const run_result r = image.pack_from(o.medium, out + "new.cue", {picture});
        if (r.status != 0) {
            EXPECT_EQ(r.status, 128 + signal_number);
        }
        const auto left = files_in(out);
        if (r.status == 0) {
            EXPECT_EQ(left, complete);
        } else if (replacing) {
            EXPECT_EQ(left, old) << "the earlier files were not all kept";
        } else {
            EXPECT_EQ(left.size(), 0u) << "a file of the work was left";
        }
    }
    image.area.t.signal_after(0, 0);
}

}  // namespace

// The image formats of the disc tools people have, each made by the project's own
// builder after the format's public layout: NRG images of both versions, MDS files with
// their MDF images, CCD files with their IMG images. Each extracts exactly as the same
// archive in a directory.
#include <filesystem>

#include <gtest/gtest.h>

#include "archive_builder.h"
#include "disc_image_builder.h"
#include "disc_support.h"
#include "tool_runner.h"

namespace fs = std::filesystem;
using namespace e2e;
using sample::bytes;

namespace {

bytes joined(bytes a, const bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

bytes text(const std::string& s) { return bytes(s.begin(), s.end()); }

TEST(DiscFormats, ReadAsFromADirectory) {
    if (under_wine()) GTEST_SKIP() << "disc images are named by their Linux paths here";
    tool_run reference;
    const std::string archive = sample_archive(reference);
    const auto expected = directory_run(archive);
    const bytes iso = sample::iso_image({{"CG.KWZ;1", sample::read_file(archive)}});
    const bytes mode1 = sample::raw_data_track(iso, 1), mode2 = sample::raw_data_track(iso, 2);
    const bytes silence = sample::audio_track(150), audio = sample::audio_track(300);

    const image_case cases[] = {
        {"NRG 1, 2048-byte sectors", {{"game.nrg", sample::nrg_image(iso, 2048, 0x00, 1, 0)}}},
        {"NRG 2, 2048-byte sectors after a pregap", {{"game.nrg", sample::nrg_image(iso, 2048, 0x00, 2, 150 * 2048)}}},
        {"NRG 2, raw MODE1 after an audio track", {{"game.nrg", sample::nrg_image(mode1, 2352, 0x05, 2, silence.size(), true)}}},
        {"NRG 1, raw MODE2", {{"game.nrg", sample::nrg_image(mode2, 2352, 0x06, 1, 0)}}},
        {"NRG 2, raw with subchannel", {{"game.nrg", sample::nrg_image(sample::with_subchannel(mode1), 2448, 0x11, 2, 0)}}},
        {"MDS, raw MDF named after it", {{"game.mds", sample::mds_descriptor(2352, 0, "*.mdf")}, {"game.mdf", mode1}}},
        {"MDS, MDF with subchannel, named in another case",
         {{"game.mds", sample::mds_descriptor(2448, 0, "GAME.MDF")}, {"Game.mdf", sample::with_subchannel(mode1)}}},
        {"MDS, data after an audio track",
         {{"disc.mds", sample::mds_descriptor(2352, audio.size(), "*.mdf", true)}, {"disc.mdf", joined(audio, mode2)}}},
        {"MDS, 2048-byte sectors", {{"iso.mds", sample::mds_descriptor(2048, 0, "*.mdf")}, {"iso.mdf", iso}}},
        {"CCD, MODE1", {{"game.ccd", text(sample::ccd_descriptor(1, 0))}, {"game.img", mode1}}},
        {"CCD, MODE2 after an audio track",
         {{"game.ccd", text(sample::ccd_descriptor(2, 300))}, {"game.img", joined(audio, mode2)}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tool_run t;
        const std::string images = t.root() + "/images";
        fs::create_directory(images);
        const std::string named = put_image_files(images, c.files);
        t.map_drive('D', named);
        expect_as_directory_run(t, t.run({"D"}), expected);
        tool_run as_path;
        expect_as_directory_run(as_path, as_path.run({named}), expected);
    }
}

// What each format's reader refuses, in one line that says why.
TEST(DiscFormats, RefusedWithAReason) {
    if (under_wine()) GTEST_SKIP() << "disc images are named by their Linux paths here";
    const bytes iso = sample::iso_image({{"CG.KWZ;1", bytes(200, 1)}});
    bytes audio_only = sample::nrg_image(sample::audio_track(20), 2352, 0x07, 2, 0);
    bytes odd_sector = sample::nrg_image(iso, 2048, 0x00, 2, 150 * 2048);  // not an ISO image from its start
    // The DAOX track's sector size, 2048, made 1234.
    const size_t dao = odd_sector.size() - 12 - 8 - 42;
    odd_sector[dao + 12] = 0x04, odd_sector[dao + 13] = 0xD2;
    bytes mds_no_session = sample::mds_descriptor(2352, 0, "*.mdf");
    mds_no_session[20] = 0;
    struct {
        std::string name;
        bytes content;
        std::string reason;
    } cases[] = {
        {"audio.nrg", audio_only, "the NRG image holds no data track"},
        {"odd.nrg", odd_sector, "the NRG image's data track has sectors of 1234 bytes"},
        {"empty.mds", mds_no_session, "the MDS file holds no session"},
        {"missing.mds", sample::mds_descriptor(2352, 0, "*.mdf"), "DIR/missing.mdf: No such file or directory"},
        {"audio.ccd", text("[CloneCD]\n[TRACK 1]\nMODE=0\nINDEX 1=0\n"), "the CCD file names no data track"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tool_run t;
        sample::write_file(t.root() + "/" + c.name, c.content);
        t.map_drive('D', t.root() + "/" + c.name);
        run_result r = t.run({"D"});
        std::string reason = c.reason;
        if (reason.compare(0, 4, "DIR/") == 0) reason.replace(0, 3, fs::canonical(t.root()).string());
        EXPECT_EQ(r.out, "file open error![D:\\CG.KWZ]\n");
        EXPECT_EQ(r.err, "tivoka: " + t.root() + "/" + c.name + ": " + reason + "\n");
        EXPECT_EQ(r.status, 1);
    }
}

}  // namespace

namespace {

// On Linux and on Windows alike, a path names the medium itself: a disc image of each
// kind, a directory, the archive itself. On Windows, an argument that names nothing
// keeps its first letter as the drive.
TEST(DiscFormats, NamedByTheirPaths) {
    tool_run reference;
    const std::string archive = sample_archive(reference);
    const auto expected = directory_run(archive);
    const bytes iso = sample::iso_image({{"CG.KWZ;1", sample::read_file(archive)}});
    const bytes mode1 = sample::raw_data_track(iso, 1);
    const std::string media = reference.root() + "/media";
    fs::create_directories(media + "/folder");
    fs::copy_file(archive, media + "/folder/CG.KWZ");
    fs::copy_file(archive, media + "/copy.kwz");
    sample::write_file(media + "/game.iso", iso);
    sample::write_file(media + "/game.bin", mode1);
    const std::string sheet = sample::cue_sheet("game.bin", 1, iso.size() / 2048);
    sample::write_file(media + "/game.cue", bytes(sheet.begin(), sheet.end()));
    sample::write_file(media + "/game.nrg", sample::nrg_image(mode1, 2352, 0x05, 2, 0));
    sample::write_file(media + "/game.mds", sample::mds_descriptor(2352, 0, "*.mdf"));
    sample::write_file(media + "/game.mdf", mode1);
    sample::write_file(media + "/game.ccd", text(sample::ccd_descriptor(1, 0)));
    sample::write_file(media + "/game.img", mode1);
    // An extended attribute record before the data; a BIN after a pregap; a sheet in
    // UTF-16; a sheet of two sessions, the second's file system numbered on the disc.
    sample::write_file(media + "/attributes.iso", sample::iso_image({{"CG.KWZ;1", sample::read_file(archive), {}, 1}}));
    sample::write_file(media + "/pregap.bin", joined(bytes(150 * 2352, 0), mode1));
    std::string wide = "\xFF\xFE";
    for (char c : sheet) wide += std::string(1, c) + '\0';
    sample::write_file(media + "/wide.cue", bytes(wide.begin(), wide.end()));
    sample::archive old;
    old.records[0] = sample::standard_record(2, 1, 8, {0x7FFF}, {0, 0});
    const bytes first = sample::raw_data_track(sample::iso_image({{"CG.KWZ;1", old.build()}}), 1);
    sample::write_file(media + "/one.bin", first);
    const uint32_t second_sector = uint32_t(first.size() / 2352) + 6750 + 4500 + 150;
    sample::write_file(media + "/two.bin",
                       sample::raw_data_track(sample::iso_image({{"CG.KWZ;1", sample::read_file(archive)}}, second_sector), 2));
    sample::write_file(media + "/sessions.cue",
                       text("REM SESSION 01\nFILE \"one.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
                            "REM SESSION 02\nFILE \"two.bin\" BINARY\n  TRACK 02 MODE2/2352\n    PREGAP 00:02:00\n"
                            "    INDEX 01 00:00:00\n"));
    for (const std::string name : {"game.iso", "game.bin", "game.cue", "game.nrg", "game.mds", "game.ccd", "folder",
                                   "copy.kwz", "attributes.iso", "pregap.bin", "wide.cue", "sessions.cue"}) {
        SCOPED_TRACE(name);
        tool_run t;
        expect_as_directory_run(t, t.run({tool_path(media + "/" + name)}), expected);
    }
    if (!under_wine()) return;
    tool_run t;
    t.map_drive('T', "");
    const run_result r = t.run({"T:\\NOTHING.CUE"});
    EXPECT_EQ(r.out, console("file open error![T:\\CG.KWZ]\n"));
    EXPECT_EQ(r.status, 1);
}

}  // namespace

// CUE sheets as ripping tools write them: blanks of either kind, any line end, a long
// head of comments, a byte-order mark, a file name in another case, a track that does
// not start the file, a sheet reached through a link. Each is read for the image its
// first track lies in, and the archive extracts exactly as from a directory.
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "archive_builder.h"
#include "bitmap_check.h"
#include "disc_image_builder.h"
#include "disc_support.h"
#include "tool_runner.h"

namespace fs = std::filesystem;
using namespace e2e;
using sample::bytes;

namespace {

bytes text(const std::string& s) { return bytes(s.begin(), s.end()); }

// An ASCII text as UTF-16 after its byte-order mark.
std::string utf16(const std::string& ascii, bool big_endian) {
    std::string out = big_endian ? "\xFE\xFF" : "\xFF\xFE";
    for (char c : ascii) {
        out += big_endian ? std::string(1, '\0') + c : std::string(1, c) + '\0';
    }
    return out;
}

TEST(CueSheets, ReadAsRippingToolsWriteThem) {
    if (under_wine()) GTEST_SKIP() << "Windows mounts disc images itself";
    tool_run reference;
    const std::string archive = sample_archive(reference);
    const auto expected = directory_run(archive);
    const bytes iso = sample::iso_image({{"CG.KWZ;1", sample::read_file(archive)}});
    const bytes mode1 = sample::raw_data_track(iso, 1);
    // Two seconds of silence before the data track, in the same file.
    bytes pregap = sample::audio_track(150);
    pregap.insert(pregap.end(), mode1.begin(), mode1.end());

    const std::string plain = "FILE \"Game.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n";
    std::string cr_only = plain, comments(9000, 'x');
    for (char& c : cr_only)
        if (c == '\n') c = '\r';
    const std::string nul_comment = std::string("REM made by \0 a tool\r\n", 22) + plain;
    struct {
        std::string what, sheet;
    } cases[] = {
        {"spaces and LF", plain},
        {"tabs and CR LF", "FILE\t\"Game.bin\"\tBINARY\r\n\tTRACK\t01\tMODE1/2352\r\n\t\tINDEX\t01\t00:00:00\r\n"},
        {"CR alone", cr_only},
        {"the FILE line after 9 KB of comments", "REM " + comments + "\nREM COMMENT \"x\"\n" + plain},
        {"a NUL in a comment", nul_comment},
        {"a byte-order mark", "\xEF\xBB\xBF" + plain},
        {"an unquoted name in another case", "FILE game.BIN BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n"},
        {"the track called MODE2", "FILE \"Game.bin\" BINARY\nTRACK 01 MODE2/2352\nINDEX 01 00:00:00\n"},
        {"an ISO image as the track", "FILE \"game.iso\" BINARY\nTRACK 01 MODE1/2048\nINDEX 01 00:00:00\n"},
        {"the track after a pregap", "FILE \"pregap.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 00 00:00:00\n"
                                     "INDEX 01 00:02:00\nTRACK 02 AUDIO\nINDEX 01 10:00:00\n"},
        {"no INDEX line", "TITLE \"Game\"\nFILE \"Game.bin\" BINARY\nTRACK 01 MODE1/2352\nTRACK 02 AUDIO\n"},
        {"every CD-TEXT and catalogue keyword",
         "CATALOG 0000000000000\nARRANGER \"a\"\nCOMPOSER \"c\"\nMESSAGE \"m\"\nDISC_ID \"d\"\nUPC_EAN \"0\"\n"
         "GENRE \"g\"\nSONGWRITER \"s\"\nTOC_INFO1 \"t\"\nTOC_INFO2 \"t\"\nSIZE_INFO \"z\"\nCDTEXTFILE \"x.cdt\"\n" + plain},
        {"UTF-16, little-endian", utf16(plain, false)},
        {"UTF-16, big-endian", utf16(plain, true)},
        {"an absolute Windows path", "FILE \"C:\\rips\\Game.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n"},
        {"a path from another machine", "FILE \"/home/someone/rips/game.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n"},
        {"a relative path that is not there", "FILE \"rips/Game.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tool_run t;
        const std::string discs = t.root() + "/discs";
        fs::create_directory(discs);
        sample::write_file(discs + "/Game.bin", mode1);
        sample::write_file(discs + "/game.iso", iso);
        sample::write_file(discs + "/pregap.bin", pregap);
        sample::write_file(discs + "/game.cue", text(c.sheet));
        t.map_drive('D', discs + "/game.cue");
        t.signal_after(SIGKILL, 20'000'000);
        run_result r = t.run({"D"});
        expect_as_directory_run(t, r, expected);
    }
}

// A sheet of several sessions, as ripping tools write them: the last session's data
// track is read, with its file system's sectors numbered as on the whole disc (after the
// first session, its lead-out and the next lead-in), or from its own start.
TEST(CueSheets, LastSessionOfSeveral) {
    if (under_wine()) GTEST_SKIP() << "Windows mounts disc images itself";
    tool_run reference;
    const std::string archive = sample_archive(reference);
    const auto expected = directory_run(archive);
    const bytes content = sample::read_file(archive);
    sample::archive old;
    old.records[0] = sample::standard_record(2, 1, 8, {0x7FFF}, {0, 0});
    const bytes first_session = sample::raw_data_track(sample::iso_image({{"CG.KWZ;1", old.build()}}), 1);
    const bytes audio = sample::audio_track(300);
    const uint32_t data_first = uint32_t(first_session.size() / 2352), audio_first = 300;
    const uint32_t gap = 6750 + 4500 + 150;  // lead-out, lead-in, pregap
    const std::string session_two = "REM LEAD-OUT 10:00:00\nREM SESSION 02\nFILE \"Game (Track 2).bin\" BINARY\n"
                                    "  TRACK 02 MODE2/2352\n    PREGAP 00:02:00\n    INDEX 01 00:00:00\n";
    struct {
        std::string what, first_track;
        bytes first_file;
        uint32_t second_sector;
    } cases[] = {
        {"data, then data", "  TRACK 01 MODE1/2352\n", first_session, data_first + gap},
        {"audio, then data (CD-Extra)", "  TRACK 01 AUDIO\n", audio, audio_first + gap},
        {"a second session made for its own start", "  TRACK 01 MODE1/2352\n", first_session, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tool_run t;
        sample::write_file(t.root() + "/Game (Track 1).bin", c.first_file);
        sample::write_file(t.root() + "/Game (Track 2).bin",
                           sample::raw_data_track(sample::iso_image({{"CG.KWZ;1", content}}, c.second_sector), 2));
        const std::string sheet = "REM SESSION 01\nFILE \"Game (Track 1).bin\" BINARY\n" + c.first_track +
                                  "    INDEX 01 00:00:00\n" + session_two;
        sample::write_file(t.root() + "/game.cue", text(sheet));
        t.map_drive('D', t.root() + "/game.cue");
        expect_as_directory_run(t, t.run({"D"}), expected);
    }
}

// A line the reader cannot take is named with its number; a name in a legacy encoding
// is shown with its odd bytes escaped.
TEST(CueSheets, WhatCannotBeReadIsNamed) {
    if (under_wine()) GTEST_SKIP() << "Windows mounts disc images itself";
    struct {
        std::string sheet, reason;
    } cases[] = {
        {"FILE \"game.bin\" BINARY\nTRACK 01 MODE1/2352\nINDXE 01 00:00:00\n",
         "line 3 of the sheet begins with no keyword of a sheet: INDXE 01 00:00:00"},
        {"REM a sheet\r\nTRACK 01 MODE1/2352\r\n", "line 2 of the sheet has a track before any FILE: TRACK 01 MODE1/2352"},
        {"FILE \"game.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 0:99:00\n",
         "line 3 of the sheet has no position of minutes, seconds and frames: INDEX 01 0:99:00"},
        {"FILE \"j\xE9u.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n", "DIR/j\\xE9u.bin: No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sheet);
        tool_run t;
        const std::string sheet = t.root() + "/game.cue";
        sample::write_file(sheet, text(c.sheet));
        t.map_drive('D', sheet);
        run_result r = t.run({"D"});
        std::string reason = c.reason;
        if (reason.compare(0, 4, "DIR/") == 0) reason.replace(0, 3, fs::canonical(t.root()).string());
        EXPECT_EQ(r.out, "file open error![D:\\CG.KWZ]\n");
        EXPECT_EQ(r.err, "tivoka: " + sheet + ": " + reason + "\n");
        EXPECT_EQ(r.status, 1);
    }
}

// A link to a sheet, as Wine's dosdevices/d:: may be: the image lies beside the sheet
// the link leads to, not beside the link.
TEST(CueSheets, ReachedThroughALink) {
    if (under_wine()) GTEST_SKIP() << "Windows mounts disc images itself";
    sample::archive a;
    a.records[0] = sample::standard_record(2, 1, 8, {0x7FFF}, {0, 0});
    tool_run t;
    const std::string discs = t.root() + "/discs", prefix = t.root() + "/prefix/dosdevices";
    fs::create_directories(discs);
    fs::create_directories(prefix);
    sample::write_file(discs + "/game.bin", sample::raw_data_track(sample::iso_image({{"CG.KWZ;1", a.build()}}), 1));
    sample::write_file(discs + "/game.cue", text("FILE \"game.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n"));
    fs::create_symlink(discs + "/game.cue", prefix + "/d::");
    t.map_drive('D', "");
    t.set_env("WINEPREFIX", t.root() + "/prefix");
    run_result r = t.run({"D"});
    EXPECT_EQ(r.out, full_countdown());
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(t.standard_files(), std::vector<std::string>{"CGKWZ000.BMP"});
}

// An image the user may not read gives the system's reason, not a missing file system.
TEST(CueSheets, ImageThatMayNotBeRead) {
    if (under_wine()) GTEST_SKIP() << "Linux permissions";
    sample::archive a;
    a.records[0] = sample::standard_record(2, 1, 8, {0x7FFF}, {0, 0});
    tool_run t;
    const std::string image = t.root() + "/game.iso";
    sample::write_file(image, sample::iso_image({{"CG.KWZ;1", a.build()}}));
    fs::permissions(t.root(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(t.output_dir(), fs::perms::all);
    fs::permissions(image, fs::perms::owner_read | fs::perms::owner_write);
    t.map_drive('D', image);
    run_result r = geteuid() == 0 ? t.run_as_nobody({"D"}) : (fs::permissions(image, fs::perms::none), t.run({"D"}));
    EXPECT_EQ(r.out, "file open error![D:\\CG.KWZ]\n");
    EXPECT_EQ(r.err, "tivoka: " + image + ": Permission denied\n");
    EXPECT_EQ(r.status, 1);
}

}  // namespace

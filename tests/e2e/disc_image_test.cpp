// A drive letter that stands for a disc image: ISO 9660 images made by xorriso, and
// BIN/CUE images made from them sector by sector. The archive on the disc reads exactly
// as the same archive in a directory.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "archive_builder.h"
#include "bitmap_check.h"
#include "disc_image_builder.h"
#include "disc_support.h"
#include "fixtures.h"
#include "tool_runner.h"

namespace fs = std::filesystem;
using namespace e2e;
using sample::bytes;

namespace {

struct disc_file {
    std::string name;  // on the disc
    std::string path;  // where its bytes are
};

// An ISO 9660 image with Rock Ridge names, made by xorriso. With `keep_case` the
// ISO 9660 names keep their lower-case letters, as some mastering tools leave them.
void make_iso(const std::string& iso, const std::vector<disc_file>& files, bool keep_case = false,
              bool joliet = false) {
    std::string command = "xorriso -no_rc -report_about FAILURE";
    if (keep_case) command += " -compliance lowercase";
    if (joliet) command += " -joliet on";
    command += " -outdev '" + iso + "'";
    for (const auto& f : files) command += " -map '" + f.path + "' '/" + f.name + "'";
    command += " >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

class DiscImages : public ::testing::Test {
protected:
    void SetUp() override {
        if (under_wine()) GTEST_SKIP() << "Windows mounts disc images itself";
    }
};

TEST_F(DiscImages, ExtractAsFromADirectory) {
    tool_run reference;
    const std::string archive = sample_archive(reference);
    const std::string directory = reference.root() + "/disc";
    fs::create_directory(directory);
    fs::copy_file(archive, directory + "/CG.KWZ");
    reference.map_drive('D', directory);
    ASSERT_EQ(reference.run({"D"}).status, 0);
    const std::map<std::string, bytes> expected = outputs(reference);

    const std::string images = reference.root() + "/images";
    fs::create_directory(images);
    const std::string iso = images + "/game.iso";
    fs::copy_file(archive, images + "/other.dat");
    make_iso(iso, {{"README.TXT", images + "/other.dat"}, {"CG.KWZ", archive}, {"ZZZ.DAT", images + "/other.dat"}});
    const bytes iso_bytes = read_file(iso);
    const size_t sectors = iso_bytes.size() / 2048;
    const bytes mode1 = sample::raw_data_track(iso_bytes, 1), mode2 = sample::raw_data_track(iso_bytes, 2);
    sample::write_file(images + "/game.bin", mode1);
    sample::write_file(images + "/mode2.bin", mode2);
    auto write_text = [](const std::string& path, const std::string& text) {
        sample::write_file(path, bytes(text.begin(), text.end()));
    };
    write_text(images + "/game.cue", sample::cue_sheet("game.bin", 1, sectors));
    write_text(images + "/mode2.cue", sample::cue_sheet("mode2.bin", 2, sectors));
    // A mixed-mode disc: the data track, then an audio track, in a file whose name is
    // not the sheet's.
    bytes mixed = mode1;
    const bytes audio = sample::audio_track(300);
    mixed.insert(mixed.end(), audio.begin(), audio.end());
    sample::write_file(images + "/Game (Track 1).bin", mixed);
    write_text(images + "/mixed.cue", sample::cue_sheet("Game (Track 1).bin", 1, sectors, 300));
    // A CD drive's image under a name that says nothing.
    fs::copy_file(iso, images + "/disc-dump");

    for (const std::string image : {"game.iso", "game.bin", "game.cue", "mode2.bin", "mode2.cue", "mixed.cue",
                                    "disc-dump"}) {
        SCOPED_TRACE(image);
        tool_run t;
        t.map_drive('D', images + "/" + image);
        expect_as_directory_run(t, t.run({"D"}), expected);
    }
}

// The archive's name on the disc: the ISO 9660 name, its version suffix aside, exactly
// or ignoring case; of several in other cases, the first in byte order, with a line.
TEST_F(DiscImages, ArchiveNameOnTheDisc) {
    sample::archive a;
    a.records[0] = sample::standard_record(2, 1, 8, {0x7FFF}, {0, 0});
    const bytes one_image = a.build(), none = sample::archive().build();
    struct {
        std::vector<std::pair<std::string, const bytes*>> files;
        bool keep_case, joliet;
        bool found;
        std::string warning;
    } cases[] = {
        {{{"cg.kwz", &one_image}}, false, false, true, ""},          // Rock Ridge name cg.kwz, ISO name CG.KWZ
        {{{"cg.kwz", &one_image}}, false, true, true, ""},           // with Joliet names too
        {{{"cg.kwz", &one_image}}, true, false, true, ""},           // ISO name cg.kwz;1
        {{{"CG.KWZ", &one_image}, {"cg.kwz", &none}}, true, false, true, ""},  // the exact name first
        {{{"cg.kwz", &none}, {"Cg.kwz", &one_image}}, true, false, true, " match CG.KWZ ignoring case; using Cg.kwz"},
        {{{"CG.KWZ.BAK", &one_image}, {"CGKWZ", &one_image}}, true, false, false, ""},
    };
    int i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(i++);
        tool_run t;
        std::vector<disc_file> files;
        for (const auto& [name, content] : c.files) {
            std::string path = t.root() + "/content-" + std::to_string(files.size());
            sample::write_file(path, *content);
            files.push_back({name, path});
        }
        const std::string iso = t.root() + "/disc.iso";
        make_iso(iso, files, c.keep_case, c.joliet);
        t.map_drive('D', iso);
        run_result r = t.run({"D"});
        if (!c.found) {
            EXPECT_EQ(r.out, "file open error![D:\\CG.KWZ]\n");
            EXPECT_EQ(r.err, "tivoka: " + iso + ": no CG.KWZ in the root directory\n");
            EXPECT_EQ(r.status, 1);
            continue;
        }
        EXPECT_EQ(r.out, full_countdown());
        EXPECT_EQ(r.err, c.warning.empty() ? "" : "tivoka: 2 files in " + iso + c.warning + "\n");
        EXPECT_EQ(t.standard_files(), std::vector<std::string>{"CGKWZ000.BMP"});
    }
}

TEST_F(DiscImages, ImagesThatCannotBeRead) {
    tool_run t;
    const std::string dir = t.root() + "/images";
    fs::create_directory(dir);
    std::mt19937 random(7);
    bytes noise(300000);
    for (auto& b : noise) b = uint8_t(random());
    sample::write_file(dir + "/noise.iso", noise);
    sample::write_file(dir + "/noise.cue", noise);
    const std::string sheet = sample::cue_sheet("missing.bin", 1, 100);
    sample::write_file(dir + "/missing.cue", bytes(sheet.begin(), sheet.end()));
    sample::write_file(dir + "/other.dat", bytes(10, 1));
    make_iso(dir + "/no-archive.iso", {{"OTHER.DAT", dir + "/other.dat"}});
    ASSERT_EQ(mkfifo((dir + "/pipe").c_str(), 0644), 0);  // never opened: it would not answer
    struct {
        std::string image, reason;
    } cases[] = {
        {"noise.iso", NEITHER},
        {"noise.cue", NEITHER},
        {"missing.cue", dir + "/missing.bin: No such file or directory"},
        {"no-archive.iso", "no CG.KWZ in the root directory"},
        {"pipe", "is a FIFO"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.image);
        t.map_drive('D', dir + "/" + c.image);
        t.signal_after(SIGKILL, 20'000'000);
        run_result r = t.run({"D"});
        EXPECT_EQ(r.out, "file open error![D:\\CG.KWZ]\n");
        EXPECT_EQ(r.err, said_of(dir + "/" + c.image, c.reason));
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(t.output_files().empty());
    }
}

// An image cut short in the middle of the archive, a BIN or an ISO, made by xorriso: it
// is said once, with where CG.KWZ would end; the record the cut goes through is decoded
// as far as it goes, the entries after it are said in one line; the others are pictures
// as usual.
TEST_F(DiscImages, ImageCutInTheMiddleOfTheArchive) {
    sample::archive a;
    for (int n = 0; n < 200; ++n) a.records[n] = sample::standard_record(40, 30, 8, skewed_palette(256, unsigned(n)), asymmetric(40, 30, 256));
    const bytes archive = a.build();
    tool_run t;
    sample::write_file(t.root() + "/archive", archive);
    make_iso(t.root() + "/disc.iso", {{"CG.KWZ", t.root() + "/archive"}});
    const bytes iso = read_file(t.root() + "/disc.iso");
    // The archive's first sector in the image, and a cut half way through its records.
    size_t first = 0;
    while (first + 2048 <= iso.size() && !std::equal(archive.begin(), archive.begin() + 2048, iso.begin() + long(first)))
        first += 2048;
    ASSERT_LT(first, iso.size());
    const size_t kept = a.location_of(100).offset + 500;  // archive bytes left, to a sector's end
    const size_t kept_sectors = (first + kept) / 2048 + 1;
    bytes bin = sample::raw_data_track(iso, 1);
    bin.resize(kept_sectors * 2352);
    sample::write_file(t.root() + "/cut.bin", bin);
    sample::write_file(t.root() + "/cut.iso", bytes(iso.begin(), iso.begin() + long(kept_sectors * 2048)));
    const size_t readable = kept_sectors * 2048 - first;  // archive bytes still in the image

    int cut = 0;  // the entry whose record the cut goes through
    while (a.location_of(cut).offset + a.location_of(cut).size <= readable) ++cut;
    const std::string cut_line = "tivoka: " + bmp_name(cut) + ": the image ends inside its record (" +
                                 std::to_string(readable - a.location_of(cut).offset) + " of " +
                                 std::to_string(a.location_of(cut).size) + " bytes)\n";
    const std::string lines = cut_line + "tivoka: " + bmp_name(cut + 1) + " to " + bmp_name(1550) +
                              " not written: the image ends before their records\n";
    const size_t last_sector = (first + archive.size() + 2047) / 2048 - 1;
    for (const std::string image : {"cut.bin", "cut.iso"}) {
        SCOPED_TRACE(image);
        t.map_drive('D', t.root() + "/" + image);
        run_result r = t.run({"D"});
        EXPECT_EQ(r.out, full_countdown());
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(entry_lines(r.err), "tivoka: " + t.root() + "/" + image + ": the image ends after sector " +
                                          std::to_string(kept_sectors - 1) + ", before the end of CG.KWZ (sector " +
                                          std::to_string(last_sector) + ")\n" + lines);
        for (int n = 0; n < 100; ++n) {
            SCOPED_TRACE(n);
            EXPECT_TRUE(indexed_bmp_matches(t.output(bmp_name(n)), 256,
                                            indexed_picture(40, 30, skewed_palette(256, unsigned(n)), asymmetric(40, 30, 256))));
        }
        for (const auto& name : t.output_files()) std::filesystem::remove(t.output_dir() + "/" + name);
    }
}

// Wine keeps a drive's raw device or image as dosdevices/<letter>::; it is read when
// the drive has no directory.
TEST_F(DiscImages, WinePrefixImageLink) {
    sample::archive a;
    a.records[0] = sample::standard_record(2, 1, 8, {0x7FFF}, {0, 0});
    tool_run t;
    sample::write_file(t.root() + "/archive", a.build());
    make_iso(t.root() + "/disc.iso", {{"CG.KWZ", t.root() + "/archive"}});
    const std::string prefix = t.root() + "/prefix";
    fs::create_directories(prefix + "/dosdevices");
    fs::create_symlink(t.root() + "/disc.iso", prefix + "/dosdevices/d::");
    t.set_env("WINEPREFIX", prefix);
    run_result r = t.run({"D"});
    EXPECT_EQ(r.out, full_countdown());
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(t.standard_files(), std::vector<std::string>{"CGKWZ000.BMP"});
}

// A drive the system does not mount is a block device: a loop device over an ISO image
// stands in for one (root only).
TEST_F(DiscImages, BlockDevice) {
    if (geteuid() != 0) GTEST_SKIP() << "loop devices need root";
    sample::archive a;
    a.records[0] = sample::standard_record(2, 1, 8, {0x7FFF}, {0, 0});
    tool_run t;
    sample::write_file(t.root() + "/archive", a.build());
    make_iso(t.root() + "/disc.iso", {{"CG.KWZ", t.root() + "/archive"}});
    const std::string attach = "losetup -f --show '" + t.root() + "/disc.iso' > '" + t.root() + "/device' 2>/dev/null";
    if (std::system(attach.c_str()) != 0) GTEST_SKIP() << "no loop device to be had";
    const bytes name = read_file(t.root() + "/device");
    const std::string device(name.begin(), name.end() - 1);  // without the line feed
    t.map_drive('D', device);
    run_result r = t.run({"D"});
    std::system(("losetup -d '" + device + "'").c_str());
    EXPECT_EQ(r.out, full_countdown());
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(t.standard_files(), std::vector<std::string>{"CGKWZ000.BMP"});
}

}  // namespace

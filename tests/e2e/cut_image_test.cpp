// A disc image cut short, the commonest damage there is (a download or a copy broken
// off), is said as it is: once that the image ends, and where CG.KWZ would, then the
// entries it leaves out in runs, as a cut archive's are, then the summary; every file
// written is the one a directory holding the archive as far as the image goes writes.
// Every image format is read so. And what is no cut: a sheet left stale by a track that
// grew, and an MDF named by itself beside its MDS.
#include <filesystem>
#include <regex>

#include <gtest/gtest.h>

#include "archive_builder.h"
#include "disc_image_builder.h"
#include "disc_support.h"
#include "tool_runner.h"

namespace fs = std::filesystem;
using namespace e2e;
using sample::bytes;

namespace {

bytes text(const std::string& s) { return bytes(s.begin(), s.end()); }
bytes first(const bytes& b, size_t n) { return bytes(b.begin(), b.begin() + long(std::min(n, b.size()))); }

// What a run on the archive's first `present` bytes in a directory says, as a cut image
// says it: the archive's end is the image's.
std::string as_the_image_says(std::string err, uint64_t present) {
    const std::string p = std::to_string(present);
    err = std::regex_replace(err, std::regex("the archive ends before their (overlay )?records \\(archive " + p + " bytes\\)"),
                             "the image ends before their $1records");
    err = std::regex_replace(err, std::regex("the archive ends before (this entry's record|its overlay record, entry [0-9]+) "
                                             "\\(offset ([0-9]+), archive " + p + " bytes\\)"),
                             "the image ends before $1 (offset $2; it holds " + p + " bytes of the archive)");
    return std::regex_replace(err, std::regex("the archive ends inside its "), "the image ends inside its ");
}

class CutImages : public ::testing::Test {
protected:
    void SetUp() override {
        if (under_wine()) GTEST_SKIP() << "Windows mounts disc images itself";
    }
};

TEST_F(CutImages, SaidOnceThenInRuns) {
    tool_run reference;
    const bytes archive = sample::read_file(sample_archive(reference));
    const bytes iso = sample::iso_image({{"CG.KWZ;1", archive}});
    const size_t sectors = iso.size() / 2048, kept = sectors * 2 / 3;
    const bytes raw = sample::raw_data_track(iso, 1), mode2 = sample::raw_data_track(iso, 2);
    // The archive's extent starts at sector 19 of the builder's images.
    const uint64_t present = (kept - 19) * 2048, last = 19 + (archive.size() + 2047) / 2048 - 1;
    tool_run cut_archive;
    const std::string disc = cut_archive.put_archive(first(archive, present));
    const run_result expected = cut_archive.run({"D"});
    ASSERT_EQ(expected.status, 1);

    const image_case cases[] = {
        {"ISO", {{"game.iso", first(iso, kept * 2048)}}},
        {"raw BIN alone, cut inside a frame", {{"game.bin", first(raw, kept * 2352 + 1000)}}},
        {"CUE with its BIN", {{"game.cue", text(sample::cue_sheet("game.bin", 2, sectors))}, {"game.bin", first(mode2, kept * 2352)}}},
        {"MDS with its MDF", {{"game.mds", sample::mds_descriptor(2352, 0, "*.mdf")}, {"game.mdf", first(raw, kept * 2352)}}},
        {"CCD with its IMG", {{"game.ccd", text(sample::ccd_descriptor(1, 0))}, {"game.img", first(raw, kept * 2352)}}},
        // Its footer cut away, an NRG image whose track starts the file reads as an ISO.
        {"NRG", {{"game.nrg", first(sample::nrg_image(iso, 2048, 0x00, 2, 0), kept * 2048)}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tool_run t;
        const std::string named = put_image_files(t.root(), c.files);
        t.map_drive('D', named);
        const run_result r = t.run({"D"});
        EXPECT_EQ(r.out, expected.out);
        EXPECT_EQ(r.err, "tivoka: " + named + ": the image ends after sector " + std::to_string(kept - 1) +
                             ", before the end of CG.KWZ (sector " + std::to_string(last) + ")\n" +
                             as_the_image_says(expected.err, present));
        EXPECT_EQ(r.status, 1);
        ASSERT_EQ(t.output_files(), cut_archive.output_files());
        for (const auto& name : t.output_files()) EXPECT_TRUE(t.output(name) == cut_archive.output(name)) << name;
    }
}

// A real read error of a drive keeps its own words; entries in a row that fail on the
// sectors that follow one another share a line.
TEST_F(CutImages, ReadErrorsOnSectorsInARow) {
    sample::archive a;
    for (int n = 0; n < 10; ++n) a.records[n] = sample::standard_record(60, 50, 8, {0x7FFF}, bytes(3000, 0));
    const bytes iso = sample::iso_image({{"CG.KWZ;1", a.build()}});
    tool_run t;
    sample::write_file(t.root() + "/game.iso", iso);
    // From the middle of entry 2's record to the middle of entry 5's.
    auto on_disc = [&a](int n, uint32_t into) { return 19 * 2048 + uint64_t(a.location_of(n).offset) + into; };
    const uint64_t bad_from = on_disc(2, 1500), bad_to = on_disc(5, 1500);
    t.preload(TIVOKA_FAILING_READS);
    t.set_env("TIVOKA_FAIL_READ_FILE", "/game.iso");
    t.set_env("TIVOKA_FAIL_READ_AT", std::to_string(bad_from));
    t.set_env("TIVOKA_FAIL_READ_TO", std::to_string(bad_to));
    t.map_drive('D', t.root() + "/game.iso");
    const run_result r = t.run({"D"});
    EXPECT_EQ(entry_lines(r.err), "tivoka: CGKWZ002.BMP to CGKWZ005.BMP not written: read error (sectors " +
                                      std::to_string(bad_from / 2048) + " to " + std::to_string(on_disc(5, 0) / 2048) +
                                      " of the disc cannot be read)\n");
    EXPECT_EQ(r.status, 1);
}

// A sheet whose data track ends, by the next track's place in the same BIN, before
// CG.KWZ does is read by its file system all the same, with a line that says so.
TEST_F(CutImages, StaleSheetSaid) {
    tool_run reference;
    const std::string archive = sample_archive(reference);
    const auto expected = directory_run(archive);
    const bytes iso = sample::iso_image({{"CG.KWZ;1", sample::read_file(archive)}});
    const size_t sectors = iso.size() / 2048, stale = sectors - 100;
    bytes bin = sample::raw_data_track(iso, 1);
    const bytes audio = sample::audio_track(300);
    bin.insert(bin.end(), audio.begin(), audio.end());
    tool_run t;
    sample::write_file(t.root() + "/game.bin", bin);
    sample::write_file(t.root() + "/game.cue", text(sample::cue_sheet("game.bin", 1, stale, 300)));
    t.map_drive('D', t.root() + "/game.cue");
    const run_result r = t.run({"D"});
    EXPECT_EQ(r.err, "tivoka: " + t.root() + "/game.cue: the sheet's data track ends after sector " + std::to_string(stale - 1) +
                         ", before the end of CG.KWZ (sector " + std::to_string(sectors - 1) +
                         "); a tool that splits the image by the sheet (bchunk, say) would cut it short\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(outputs(t), expected);
}

// An MDF of 2,448-byte frames named by itself is read through the MDS beside it.
TEST_F(CutImages, MdfNamedByItself) {
    tool_run reference;
    const std::string archive = sample_archive(reference);
    const auto expected = directory_run(archive);
    const bytes iso = sample::iso_image({{"CG.KWZ;1", sample::read_file(archive)}});
    tool_run t;
    sample::write_file(t.root() + "/game.mds", sample::mds_descriptor(2448, 0, "*.mdf"));
    sample::write_file(t.root() + "/game.mdf", sample::with_subchannel(sample::raw_data_track(iso, 1)));
    t.map_drive('D', t.root() + "/game.mdf");
    expect_as_directory_run(t, t.run({"D"}), expected);
}

}  // namespace

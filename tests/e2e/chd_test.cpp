// CHD images, made by chdman from the project's own images in the forms collectors keep
// them: each codec alone and all together, other hunk sizes, data and mixed-mode discs.
// Each reads as the BIN/CUE or ISO image it was made from; tivoka-pack takes one as it
// takes that image; a damaged or unreadable CHD is said in a line that names its fault.
#include <cstdlib>
#include <filesystem>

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

bool have_chdman() { return std::system("command -v chdman >/dev/null") == 0; }

// chdman createcd of `input` into `chd`, with its options.
void make_chd(const std::string& input, const std::string& chd, const std::string& options = "") {
    shell("chdman createcd -f -i '" + input + "' -o '" + chd + "' " + options + " >/dev/null 2>&1");
}

void put_u32be(bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
}
void put_u64be(bytes& b, size_t at, uint64_t v) {
    for (int i = 0; i < 8; ++i) b[at + size_t(i)] = uint8_t(v >> (56 - 8 * i));
}
uint64_t u64be(const bytes& b, size_t at) {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = v << 8 | b[at + size_t(i)];
    return v;
}

// The sample archive on the images chdman is given: an ISO, raw MODE1 and MODE2 BIN/CUE
// pairs, and a mixed-mode disc (its data track, then an audio track in the same BIN).
struct chd_sources {
    tool_run reference;
    std::string archive = sample_archive(reference);
    std::map<std::string, bytes> expected = directory_run(archive);
    std::string folder = reference.root() + "/sources";

    chd_sources() {
        fs::create_directory(folder);
        const bytes iso = sample::iso_image({{"CG.KWZ;1", sample::read_file(archive)}});
        const size_t sectors = iso.size() / 2048;
        sample::write_file(folder + "/game.iso", iso);
        for (int mode : {1, 2}) {
            const std::string name = "mode" + std::to_string(mode);
            sample::write_file(folder + "/" + name + ".bin", sample::raw_data_track(iso, mode));
            const std::string sheet = sample::cue_sheet(name + ".bin", mode, sectors);
            sample::write_file(folder + "/" + name + ".cue", bytes(sheet.begin(), sheet.end()));
        }
        bytes mixed = sample::raw_data_track(iso, 1);
        const bytes audio = sample::audio_track(300);
        mixed.insert(mixed.end(), audio.begin(), audio.end());
        sample::write_file(folder + "/mixed.bin", mixed);
        const std::string sheet = sample::cue_sheet("mixed.bin", 1, sectors, 300);
        sample::write_file(folder + "/mixed.cue", bytes(sheet.begin(), sheet.end()));
    }
    std::string path(const std::string& name) const { return folder + "/" + name; }
};

TEST(ChdImages, ReadAsTheImagesTheyWereMadeFrom) {
    ASSERT_TRUE(have_chdman()) << "chdman (mame-tools) is needed: scripts/install-deps installs it";
    chd_sources s;
    const struct {
        std::string source, options;
    } cases[] = {
        {"mode1.cue", ""},          {"mode1.cue", "-c cdzl"}, {"mode1.cue", "-c cdlz"},
        {"mode1.cue", "-c cdfl"},   {"mode1.cue", "-c none"}, {"mode1.cue", "-hs 4896"},
        {"mode2.cue", ""},          {"mode2.cue", "-c none"}, {"game.iso", ""},
        {"mixed.cue", ""},          {"mixed.cue", "-c cdfl"}, {"mixed.cue", "-c cdzl -hs 9792"},
        // The general codecs, of the whole hunk, which chdman createcd takes too.
        {"mode1.cue", "-c zlib"},   {"mode2.cue", "-c lzma"}, {"mixed.cue", "-c flac"},
        {"mixed.cue", "-c lzma,zlib,flac,huff"}, {"mode1.cue", "-c huff"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source + " " + c.options);
        const std::string chd = s.path("game" + std::to_string(n++) + ".chd");
        make_chd(s.path(c.source), chd, c.options);
        tool_run t;
        expect_as_directory_run(t, t.run({tool_path(chd)}), s.expected);
    }
}

// tivoka-pack takes a CHD as the original it was made from, for each output it writes;
// the CHD it cannot write is refused with the way to make one.
TEST(ChdImages, PackedAsTheImageTheyWereMadeFrom) {
    ASSERT_TRUE(have_chdman()) << "chdman (mame-tools) is needed: scripts/install-deps installs it";
    chd_sources s;
    pack_area area(sample::read_file(s.archive));
    const std::string pictures = area.extract(area.original, "pictures");
    const std::string edits = area.folder("edits");
    edit(pictures + "/CGKWZ002.BMP", edits + "/CGKWZ002.BMP", "pixel 0 0 1");
    // A MODE2 disc's sectors whose sync and ECC chdman left out are made whole again in
    // the new BIN; the mixed-mode disc, of audio, cannot become an ISO image.
    for (const std::string disc : {"mixed", "mode2"}) {
        make_chd(s.path(disc + ".cue"), s.path(disc + ".chd"));
        for (const std::string made : {"new.cue", "new.iso", "new.kwz"}) {
            SCOPED_TRACE(disc + " to " + made);
            const bool refused = disc == "mixed" && made == "new.iso";
            std::map<std::string, bytes> outputs[2];
            const std::string originals[2] = {s.path(disc + ".cue"), s.path(disc + ".chd")};
            for (int k = 0; k < 2; ++k) {
                const std::string into = area.folder(disc + made + std::to_string(k));
                const run_result r = area.t.run_as(
                    pack_executable(), {"-o", tool_path(into + "/" + made), tool_path(originals[k]), tool_path(edits)});
                EXPECT_EQ(r.status, refused ? 1 : 0) << r.err;
                outputs[k] = files_in(into);
            }
            EXPECT_TRUE(outputs[0] == outputs[1]);
            EXPECT_EQ(outputs[1].empty(), refused);
        }
    }
    const run_result r = area.t.run_as(pack_executable(), {"-o", "new.chd", tool_path(s.path("mode2.chd")), tool_path(edits)});
    EXPECT_EQ(r.err, console("tivoka-pack: -o new.chd: CHD images are not written; write new.cue, then make the CHD of it with "
                             "chdman createcd -i new.cue -o new.chd\n"));
    EXPECT_EQ(r.status, 1);
}

// A CHD damaged in one hunk: the entries inside it are left out, the hunk named with its
// frames, and every other picture written as it should be. (A CHD of no codec keeps no
// check of its hunks but the whole disc's SHA-1.)
TEST(ChdImages, ADamagedHunkLeavesOutOnlyTheEntriesInIt) {
    ASSERT_TRUE(have_chdman()) << "chdman (mame-tools) is needed: scripts/install-deps installs it";
    chd_sources s;
    for (const std::string options : {"-c cdlz", "-c cdzl", ""}) {
        SCOPED_TRACE(options);
        const std::string chd = s.path("damaged.chd");
        make_chd(s.path("mode1.cue"), chd, options);
        bytes b = sample::read_file(chd);
        // A byte well inside the hunks, which lie between the header and the map.
        b[size_t(u64be(b, 40) / 2)] ^= 0x5A;
        sample::write_file(chd, b);
        tool_run t;
        const run_result r = t.run({tool_path(chd)});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out.substr(r.out.size() - console("completed!\n").size()), console("completed!\n"));
        const std::string hunk_line = "tivoka: " + tool_path(chd) + ": its hunk ";
        ASSERT_EQ(r.err.compare(0, hunk_line.size(), hunk_line), 0) << r.err;
        EXPECT_NE(r.err.find(") is damaged: "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(" not written: read error (sector"), std::string::npos) << r.err;
        const auto got = outputs(t);
        EXPECT_LT(got.size(), s.expected.size());
        EXPECT_GT(got.size(), s.expected.size() / 2);
        for (const auto& [name, file] : got) EXPECT_TRUE(same_file(file, s.expected.at(name))) << name;
    }
}

// CHDs tivoka does not read, each refused in a line, at once, whatever its header claims.
TEST(ChdImages, RefusedWithAReason) {
    ASSERT_TRUE(have_chdman()) << "chdman (mame-tools) is needed: scripts/install-deps installs it";
    chd_sources s;
    make_chd(s.path("mode1.cue"), s.path("good.chd"));
    const bytes good = sample::read_file(s.path("good.chd"));
    auto patched = [&](auto change) {
        bytes b = good;
        change(b);
        return b;
    };
    const struct {
        std::string name;
        bytes content;
        std::string reason;
    } cases[] = {
        {"cut.chd", bytes(good.begin(), good.begin() + long(good.size() / 2)), "its map runs past the end of the file"},
        {"header.chd", bytes(good.begin(), good.begin() + 60), "its CHD header is cut short"},
        {"huge.chd", patched([](bytes& b) { put_u64be(b, 32, uint64_t(1) << 62); }),
         "its CHD header claims 4611686018427387904 bytes, more than any CD holds"},
        {"map.chd", patched([](bytes& b) { put_u64be(b, 40, uint64_t(1) << 62); }), "its map runs past the end of the file"},
        {"child.chd", patched([](bytes& b) { b[110] = 1; }), "needs its parent CHD; merge it with chdman copy"},
        {"old.chd", patched([](bytes& b) { put_u32be(b, 12, 4); }),
         "a CHD of version 4, which is not read; make one of version 5 with chdman copy"},
        {"codec.chd", patched([](bytes& b) { std::copy_n("zstd", 4, b.begin() + 16); }),
         "its hunks may be compressed with 'zstd', a codec tivoka does not read (chdman copy -c cdlz,cdzl,cdfl makes "
         "one it reads)"},
        {"hard.chd", patched([](bytes& b) { put_u32be(b, 60, 512); }),
         "it is no CD's CHD (its units are of 512 bytes and its hunks of 19584)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tool_run t;
        const std::string chd = t.root() + "/" + c.name;
        sample::write_file(chd, c.content);
        t.measure_memory();
        const run_result r = t.run({tool_path(chd)});
        EXPECT_EQ(r.out, console("file open error![" + tool_path(chd) + "]\n"));
        EXPECT_EQ(r.err, console("tivoka: " + tool_path(chd) + ": " + c.reason + "\n"));
        EXPECT_EQ(r.status, 1);
        EXPECT_LT(r.seconds, 10);
        if (r.peak_kib > 0) {
            EXPECT_LT(r.peak_kib, 64 * 1024);
        }
    }
}

}  // namespace

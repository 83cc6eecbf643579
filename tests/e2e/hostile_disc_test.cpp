// Disc images that are damaged, hostile or of a kind the tool does not read: each ends
// in one line that says why, within a time limit, never in a crash or a hang; and the
// file-system details ISO 9660 allows (several extents, a root of any size) are read as
// a file system reads them.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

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

class HostileDiscs : public ::testing::Test {
protected:
    void SetUp() override {
        if (under_wine()) GTEST_SKIP() << "Windows mounts disc images itself";
    }
};

bytes one_image_archive() {
    sample::archive a;
    a.records[0] = sample::standard_record(2, 1, 8, {0x7FFF}, {0, 0});
    return a.build();
}

bytes text(const std::string& s) { return bytes(s.begin(), s.end()); }

void put_u32_both(bytes& out, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) out[at + i] = out[at + 7 - i] = uint8_t(value >> (8 * i));
}

// Runs the tool on the medium with a limit of 20 seconds: a run that would block or
// spin ends there, and fails the test.
run_result run_on(tool_run& t, const std::string& medium) {
    t.map_drive('D', medium);
    t.signal_after(SIGKILL, 20'000'000);
    return t.run({"D"});
}

TEST_F(HostileDiscs, RefusedWithAReason) {
    const bytes iso = sample::iso_image({{"CG.KWZ;1", one_image_archive()}});
    const size_t pvd = sample::ISO_DESCRIPTOR, root = sample::ISO_ROOT;
    auto patched = [&iso](std::function<void(bytes&)> change) {
        bytes out = iso;
        change(out);
        return out;
    };
    // The 20-byte NRG file that overran libcdio's chunk parser: a CUEX chunk of a huge
    // length, then the footer pointing at it.
    bytes nrg = text("CUEX");
    for (uint8_t b : {0xFF, 0xFF, 0xFF, 0xF0}) nrg.push_back(b);
    nrg.insert(nrg.end(), {'N', 'E', 'R', '5', 0, 0, 0, 0, 0, 0, 0, 0});
    bytes old_nrg(40000, 0);  // the footer of the first NRG version
    old_nrg.insert(old_nrg.end(), {'N', 'E', 'R', 'O', 0, 0, 0, 0});
    bytes in_front(3 * 2048, 0);
    in_front.insert(in_front.end(), iso.begin(), iso.end());
    const bytes raw = sample::raw_data_track(iso, 1);

    struct {
        std::string name;
        bytes content;
        std::string reason;
    } cases[] = {
        {"game.nrg", nrg, "the NRG image's chunk list runs past its end"},
        {"old.nrg", old_nrg, "the NRG image holds no track table the tool reads (DAOI or DAOX)"},
        {"game.toc", text("CD_ROM\n\nTRACK MODE1\nDATAFILE \"fifo.bin\"\n"),
         "cdrdao TOC files are not read; name the image file it describes instead"},
        // libcdio opened <sheet>.bin for any text it did not take: a FIFO there hung.
        {"fifo.cue", text("this is no sheet\n"), NEITHER},
        {"sheet.cue", text("FILE \"fifo.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"),
         "DIR/fifo.bin: is a FIFO"},
        {"audio.cue", text("FILE \"game.iso\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"),
         "the sheet holds no data track"},
        {"wave.cue", text("FILE \"game.wav\" WAVE\n  TRACK 01 MODE1/2048\n"),
         "the sheet's data track is not in a BINARY file (WAVE)"},
        {"in-front.iso", in_front, NEITHER},
        {"game.chd", text("MComprHD\0\0\0\x7C"), "its CHD header is cut short"},
        {"block-512.iso", patched([&](bytes& b) { b[pvd + 128] = 0x00, b[pvd + 129] = 0x02; }),
         "the volume's logical block size is 512, not 2048"},
        {"block-0.iso", patched([&](bytes& b) { b[pvd + 128] = 0, b[pvd + 129] = 0; }),
         "the volume's logical block size is 0, not 2048"},
        {"block-4096.iso", patched([&](bytes& b) { b[pvd + 128] = 0x00, b[pvd + 129] = 0x10; }),
         "the volume's logical block size is 4096, not 2048"},
        {"root-past-end.iso", patched([&](bytes& b) { put_u32_both(b, pvd + 156 + 2, 5000); }),
         "sector 5000 of the root directory cannot be read"},
        {"after-descriptors.iso", bytes(iso.begin(), iso.begin() + long(root)),
         "sector 18 of the root directory cannot be read"},
        {"cut-in-root.bin", bytes(raw.begin(), raw.begin() + 18 * 2352 + 100),
         "sector 18 of the root directory cannot be read"},
        {"not-its-own.iso", patched([&](bytes& b) { put_u32_both(b, root + 2, 40); }),
         "the root directory does not begin with its own record"},
        {"no-primary.iso", patched([&](bytes& b) { b[pvd] = 2; }), "no ISO 9660 file system"},
        {"interleaved.iso", patched([&](bytes& b) { b[root + 34 * 2 + 26] = 1; }),
         "CG.KWZ is recorded interleaved, which the tool does not read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tool_run t;
        const std::string dir = t.root() + "/images";
        fs::create_directory(dir);
        ASSERT_EQ(mkfifo((dir + "/fifo.bin").c_str(), 0644), 0);
        sample::write_file(dir + "/" + c.name, c.content);
        run_result r = run_on(t, dir + "/" + c.name);
        std::string reason = c.reason;
        for (size_t at; (at = reason.find("DIR/")) != std::string::npos;) reason.replace(at, 3, dir);
        EXPECT_EQ(r.out, "file open error![D:\\CG.KWZ]\n");
        EXPECT_EQ(r.err, said_of(dir + "/" + c.name, reason));
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(t.output_files().empty());
    }
}

// Where a file system reads the archive, so does the tool: a file in several extents,
// laid out in any order, extents that begin with an extended attribute record, and a
// root directory whose recorded size exceeds 32 bits of
// sectors once rounded. Each image extracts exactly as the archive in a directory.
TEST_F(HostileDiscs, ReadAsTheFileSystemHoldsIt) {
    tool_run t;
    const std::string archive = sample_archive(t);
    const bytes content = sample::read_file(archive);
    const auto expected = directory_run(archive);
    bytes huge_root = sample::iso_image({{"CG.KWZ;1", content}});
    put_u32_both(huge_root, sample::ISO_DESCRIPTOR + 156 + 10, 0xFFFFFFFFu);
    struct {
        std::string name;
        bytes image;
    } cases[] = {
        {"plain.iso", sample::iso_image({{"CG.KWZ;1", content}})},
        {"huge-root.iso", huge_root},
        {"three-extents.iso", sample::iso_image({{"CG.KWZ;1", content, {3 * 2048, 1000}}})},
        {"three-extents.bin", sample::raw_data_track(sample::iso_image({{"CG.KWZ;1", content, {2048, 5000}}}), 2)},
        {"other-files.iso", sample::iso_image({{"A.DAT;1", bytes(5000, 1), {2048}}, {"CG.KWZ;1", content, {4096}},
                                               {"Z.DAT;1", bytes(100, 2)}})},
        // Extended attribute records in front of the data, of each extent.
        {"attributes.iso", sample::iso_image({{"CG.KWZ;1", content, {}, 2}})},
        // A bare BIN whose data track follows the usual pregap of 150 frames.
        {"pregap.bin", [&content] {
             bytes bin(150 * 2352, 0);
             const bytes track = sample::raw_data_track(sample::iso_image({{"CG.KWZ;1", content}}), 2);
             bin.insert(bin.end(), track.begin(), track.end());
             return bin;
         }()},
        {"attributes-in-extents.bin",
         sample::raw_data_track(sample::iso_image({{"CG.KWZ;1", content, {2048, 5000}, 1}}), 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tool_run run;
        sample::write_file(run.root() + "/" + c.name, c.image);
        run_result r = run_on(run, run.root() + "/" + c.name);
        expect_as_directory_run(run, r, expected);
    }
}

// From an image whose sectors adjoin, the tool reads little more than the archive; from
// a raw image, the archive's sectors with their frames.
TEST_F(HostileDiscs, BytesReadFromAnImage) {
    tool_run t;
    const std::string archive = sample_archive(t);
    const bytes content = sample::read_file(archive);
    const bytes iso = sample::iso_image({{"CG.KWZ;1", content}});
    sample::write_file(t.root() + "/game.iso", iso);
    sample::write_file(t.root() + "/game.bin", sample::raw_data_track(iso, 1));
    for (const auto& [image, limit] : {std::pair<std::string, double>{"game.iso", 1.2}, {"game.bin", 1.2 * 2352 / 2048}}) {
        SCOPED_TRACE(image);
        t.preload(TIVOKA_PROCESS_FIGURES);
        t.set_env("TIVOKA_READ_COUNT", t.root() + "/read-count");
        run_result r = run_on(t, t.root() + "/" + image);
        ASSERT_EQ(r.status, 0);
        const bytes report = sample::read_file(t.root() + "/read-count");
        const double read = std::stod(std::string(report.begin(), report.end()));
        EXPECT_GT(read, double(content.size()));
        EXPECT_LT(read, limit * double(content.size())) << read << " bytes read for " << content.size();
    }
}

// The records of a file of several extents must follow one another and end.
TEST_F(HostileDiscs, BrokenExtentChains) {
    const bytes archive = one_image_archive();
    // The first extent's record says another follows; the next record has another name.
    const size_t first = sample::ISO_ROOT + 2 * 34, second = first + 42;
    bytes apart = sample::iso_image({{"CG.KWZ;1", archive, {2048}}});
    apart[second + 33 + 5] = 'Y';
    bytes unfinished = sample::iso_image({{"CG.KWZ;1", archive, {2048}}});
    unfinished[second + 25] = 0x80;  // the last extent says one more follows
    std::vector<size_t> seventeen(16, 2048);
    bytes big(17 * 2048, 7);
    struct {
        std::string name;
        bytes image;
        std::string reason;
    } cases[] = {
        {"apart.iso", apart, "the extents of CG.KWZ are not recorded together"},
        {"unfinished.iso", unfinished, "the last extent of CG.KWZ is missing"},
        {"seventeen.iso", sample::iso_image({{"CG.KWZ;1", big, seventeen}}), "CG.KWZ is recorded in more than 16 extents"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tool_run t;
        sample::write_file(t.root() + "/" + c.name, c.image);
        run_result r = run_on(t, t.root() + "/" + c.name);
        EXPECT_EQ(r.out, "file open error![D:\\CG.KWZ]\n");
        EXPECT_EQ(r.err, "tivoka: " + t.root() + "/" + c.name + ": " + c.reason + "\n");
        EXPECT_EQ(r.status, 1);
    }
}

}  // namespace

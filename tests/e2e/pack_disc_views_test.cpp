// tivoka-pack on discs that carry more than ISO 9660, as mastering tools make them: a
// PC/Mac hybrid (HFS), an ISO/UDF bridge, a hidden boot image, an isohybrid image for
// USB sticks, bytes past the volume's end, xorriso's MD5 tags, an NRG image with an
// audio track after its data track, and an image that ends inside its last sector. Each
// view is read by a reader of its own (hfsutils, 7z, udfinfo, sgdisk, isoinfo, bchunk):
// every view sees the new archive, or the run refuses and writes nothing.
#include <filesystem>
#include <map>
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

// A folder of files for a mastering tool to make a disc of: the archive and two others.
struct disc_area {
    pack_area area;
    bytes archive;
    std::string tree, pictures;

    explicit disc_area(const bytes& a) : area(a), archive(a) {
        tree = area.folder("tree");
        sample::write_file(tree + "/CG.KWZ", a);
        sample::write_file(tree + "/AAA.TXT", bytes(3000, 'a'));
        sample::write_file(tree + "/ZZZ.DAT", bytes(9000, 'z'));
        pictures = area.extract(area.original, "pictures");
    }
    // Entry 1's picture with one pixel changed (its record keeps its length), or grown
    // to 64 x 64 (its record grows, and the archive with it).
    std::string edit_in_place() {
        const std::string out = area.folder("in-place") + "/CGKWZ001.BMP";
        edit(pictures + "/CGKWZ001.BMP", out, "pixel 0 0 2");
        return out;
    }
    std::string edit_that_grows() {
        const std::string out = area.folder("grown") + "/CGKWZ001.BMP";
        edit(pictures + "/CGKWZ001.BMP", out, "crop 64 64");
        return out;
    }
    run_result pack(const std::string& original, const std::string& made, const std::string& picture) {
        return area.t.run_as(pack_executable(), {"-o", made, original, picture});
    }
    // The new archive as -o NEW.KWZ makes it from the archive alone.
    bytes new_archive(const std::string& picture) {
        const std::string made = area.path("new-" + std::to_string(++made_) + ".kwz");
        EXPECT_EQ(area.pack(made, {picture}).status, 0);
        return sample::read_file(made);
    }
    int made_ = 0;
};

size_t sectors_that_differ(const bytes& a, const bytes& b) {
    size_t differ = 0;
    for (size_t at = 0; at < std::max(a.size(), b.size()); at += SECTOR) {
        const size_t length_a = at < a.size() ? std::min(SECTOR, a.size() - at) : 0;
        const size_t length_b = at < b.size() ? std::min(SECTOR, b.size() - at) : 0;
        if (length_a != length_b || !std::equal(a.begin() + long(at), a.begin() + long(at + length_a), b.begin() + long(at)))
            ++differ;
    }
    return differ;
}

// The file as a tool extracts it from an image: hfsutils from its HFS volume, 7z from
// its UDF file system, isoinfo from its ISO 9660 one.
bytes hfs_file(const std::string& image, const std::string& name, const std::string& scratch) {
    const std::string out = scratch + "/hfs-" + name;
    shell("hmount '" + image + "' >/dev/null && hcopy -r ':" + name + "' '" + out + "' && humount >/dev/null");
    return sample::read_file(out);
}
bytes udf_file(const std::string& image, const std::string& name) {
    return bytes_of(output_of("7z e -tudf -so '" + image + "' " + name + " 2>/dev/null"));
}
bytes iso_file(const std::string& image, const std::string& name) {
    return bytes_of(output_of("isoinfo -i '" + image + "' -x '/" + name + ";1'"));
}

TEST(PackDiscViews, EveryViewSeesTheNewArchiveOrTheRunRefuses) {
    if (under_wine()) GTEST_SKIP() << "the mastering tools are Linux programs";
    disc_area d(archive_with_slack(1000));
    const std::string in_place = d.edit_in_place(), grows = d.edit_that_grows();
    const bytes kept_archive = d.new_archive(in_place);
    ASSERT_EQ(kept_archive.size(), d.archive.size());
    const std::string dir = d.area.folder("discs") + "/", out = d.area.folder("out") + "/";
    const std::string tree = "'" + d.tree + "'";
    shell("genisoimage -quiet -hfs -o '" + dir + "hfs.iso' " + tree);
    shell("genisoimage -quiet -udf -o '" + dir + "udf.iso' " + tree);
    shell("cp /usr/lib/ISOLINUX/isolinux.bin '" + d.tree + "/ISOLINUX.BIN'");
    shell("xorriso -no_rc -report_about FAILURE -as mkisofs -isohybrid-mbr /usr/lib/ISOLINUX/isohdpfx.bin -b ISOLINUX.BIN "
          "-c BOOT.CAT -no-emul-boot -boot-load-size 4 -boot-info-table -isohybrid-gpt-basdat -o '" + dir + "hybrid.iso' " +
          tree + " 2>/dev/null");
    shell("rm '" + d.tree + "/ISOLINUX.BIN'");
    shell("xorriso -no_rc -report_about FAILURE -md5 on -outdev '" + dir + "md5.iso' -map " + tree + " / >/dev/null 2>&1");
    // What sgdisk finds of the partition tables: an isohybrid image's overlap by design,
    // and nothing of its backup GPT, which lies at the image's end.
    const std::string hybrid_report = output_of("sgdisk -v '" + dir + "hybrid.iso' 2>&1");
    ASSERT_NE(hybrid_report.find("Identified"), std::string::npos) << hybrid_report;

    struct view_case {
        std::string what, image;
        bool grows;
        int status;
        std::string said;  // the line that refuses, or a line said besides the written one
    } cases[] = {
        {"HFS, in place", "hfs.iso", false, 0, ""},
        {"HFS, grown", "hfs.iso", true, 1, "its HFS file system"},
        {"UDF, in place", "udf.iso", false, 0, ""},
        {"UDF, grown", "udf.iso", true, 1, "its UDF file system"},
        {"isohybrid, in place", "hybrid.iso", false, 0, ""},
        {"isohybrid, grown", "hybrid.iso", true, 1, "its GPT partition table"},
        {"MD5 tags", "md5.iso", false, 0, "xorriso MD5 checksum tags no longer match"},
    };
    for (const view_case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string made = out + std::to_string(&c - cases) + ".iso";
        const run_result r = d.pack(dir + c.image, made, c.grows ? grows : in_place);
        EXPECT_EQ(r.status, c.status) << r.err;
        if (c.status != 0) {
            EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
            EXPECT_FALSE(fs::exists(made));
            continue;
        }
        EXPECT_EQ(r.err, "");
        if (!c.said.empty()) {
            EXPECT_NE(r.out.find(c.said), std::string::npos) << r.out;
        }
        // In place: the image keeps its length, and but for the record's sector every
        // sector is the original's (its index entry gives the same place and length).
        const bytes old_image = sample::read_file(dir + c.image), new_image = sample::read_file(made);
        EXPECT_EQ(new_image.size(), old_image.size());
        EXPECT_EQ(sectors_that_differ(old_image, new_image), 1u);
        EXPECT_EQ(iso_file(made, "CG.KWZ"), kept_archive);
        EXPECT_EQ(iso_file(made, "ZZZ.DAT"), bytes(9000, 'z'));
        if (c.image == "hfs.iso") {
            EXPECT_EQ(hfs_file(made, "CG.KWZ", d.area.t.root()), kept_archive);
        }
        if (c.image == "udf.iso") {
            EXPECT_EQ(udf_file(made, "CG.KWZ"), kept_archive);
            EXPECT_EQ(std::system(("udfinfo '" + made + "' >/dev/null 2>&1").c_str()), 0);
        }
        if (c.image == "hybrid.iso") {
            EXPECT_EQ(output_of("sgdisk -v '" + made + "' 2>&1"), hybrid_report);
        }
    }
}

// A grown archive goes past every byte the image holds: a boot image that the boot
// catalogue names only in part, and bytes after the volume's end, stay where they were.
TEST(PackDiscViews, AGrownArchiveGoesPastEveryByteTheImageHolds) {
    if (under_wine()) GTEST_SKIP() << "the mastering tools are Linux programs";
    disc_area d(archive_with_slack(10));
    const std::string grows = d.edit_that_grows();
    const bytes grown_archive = d.new_archive(grows);
    const std::string dir = d.area.folder("discs") + "/";
    // An 8 KiB boot image of which the catalogue names the 4 sectors of 512 bytes a BIOS
    // loads, hidden from the directories, laid out after the archive.
    bytes boot(8192);
    for (size_t i = 0; i < boot.size(); ++i) boot[i] = uint8_t(i * 31 + 7);
    sample::write_file(d.tree + "/ZZBOOT.IMG", boot);
    shell("xorriso -no_rc -report_about FAILURE -as mkisofs -b ZZBOOT.IMG -no-emul-boot -boot-load-size 4 -hide ZZBOOT.IMG "
          "-o '" + dir + "boot.iso' '" + d.tree + "' 2>/dev/null");
    shell("rm '" + d.tree + "/ZZBOOT.IMG'");
    shell("xorriso -no_rc -report_about FAILURE -as mkisofs -o '" + dir + "trailing.iso' '" + d.tree + "' 2>/dev/null");
    bytes trailing = sample::read_file(dir + "trailing.iso");
    for (int i = 0; i < 12345; ++i) trailing.push_back(uint8_t(i * 7));
    sample::write_file(dir + "trailing.iso", trailing);
    for (const std::string image : {"boot.iso", "trailing.iso"}) {
        SCOPED_TRACE(image);
        const std::string made = d.area.path("new-" + image);
        const run_result r = d.pack(dir + image, made, grows);
        ASSERT_EQ(r.status, 0) << r.err;
        const bytes old_image = sample::read_file(dir + image), new_image = sample::read_file(made);
        ASSERT_GT(new_image.size(), old_image.size());
        // The archive lies after the original's last byte; every byte before is kept but
        // the sectors of the directory records and descriptors that name the archive.
        const auto listed = iso_listing(made, false);
        EXPECT_GE(listed.at("CG.KWZ").sector * SECTOR, old_image.size());
        EXPECT_EQ(iso_file(made, "CG.KWZ"), grown_archive);
        EXPECT_LE(sectors_that_differ(old_image, bytes(new_image.begin(), new_image.begin() + long(old_image.size()))), 4u);
        const std::string needle(reinterpret_cast<const char*>(boot.data()), boot.size());
        if (image == "boot.iso") {
            EXPECT_NE(std::string(new_image.begin(), new_image.end()).find(needle), std::string::npos);
        } else {
            EXPECT_TRUE(std::equal(trailing.end() - 12345, trailing.end(), new_image.begin() + long(trailing.size() - 12345)));
        }
    }
}

// An NRG image's audio track after its data track becomes a track of the new sheet,
// byte for byte, and a sheet's is never dropped for an ISO image.
TEST(PackDiscViews, EveryTrackIsKeptOrTheRunRefuses) {
    if (under_wine()) GTEST_SKIP() << "bchunk is a Linux program";
    disc_area d(archive_with_slack(10));
    const std::string grows = d.edit_that_grows();
    const bytes grown_archive = d.new_archive(grows);
    const std::string dir = d.area.folder("discs") + "/";
    shell("xorriso -no_rc -report_about FAILURE -as mkisofs -o '" + dir + "data.iso' '" + d.tree + "' 2>/dev/null");
    const bytes audio = sample::audio_track(300);
    sample::write_file(dir + "game.nrg",
                       sample::nrg_image(sample::raw_data_track(sample::read_file(dir + "data.iso"), 1), 2352, 0, 2, 0,
                                         false, audio));
    const std::string out = d.area.folder("out") + "/";
    run_result r = d.pack(dir + "game.nrg", out + "new.cue", grows);
    ASSERT_EQ(r.status, 0) << r.err;
    const bytes sheet = sample::read_file(out + "new.cue");
    const auto tracks = sheet_tracks(std::string(sheet.begin(), sheet.end()));
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_EQ(tracks[0].mode, "MODE1/2352");
    EXPECT_EQ(tracks[1].mode, "AUDIO");
    const bytes bin = sample::read_file(out + tracks[1].file);
    ASSERT_GE(bin.size(), tracks[1].index1 * 2352 + audio.size());
    EXPECT_TRUE(bytes(bin.begin() + long(tracks[1].index1 * 2352), bin.begin() + long(tracks[1].index1 * 2352 + audio.size())) ==
                audio);
    EXPECT_EQ(raw_sector_faults(out + tracks[0].file, 2352, tracks[0].index1, tracks[1].index0 - tracks[0].index1, 0), "0\n");
    shell("cd '" + out + "' && bchunk '" + tracks[0].file + "' new.cue track >/dev/null");
    EXPECT_EQ(iso_file(out + "track01.iso", "CG.KWZ"), grown_archive);

    for (const std::string& original : {dir + "game.nrg", out + "new.cue"}) {
        SCOPED_TRACE(original);
        r = d.pack(original, d.area.path("new.iso"), grows);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "tivoka-pack: -o " + d.area.path("new.iso") + " is an ISO image, which holds one track; write " +
                             d.area.path("new.cue") + " to keep its 1 other track (audio)\n");
        EXPECT_FALSE(fs::exists(d.area.path("new.iso")));
    }
}

// An image that ends at CG.KWZ's last byte, its last sector not padded: every byte is
// there, and tivoka reads it whole; packed in place, the image keeps its length.
TEST(PackDiscViews, AnImageEndingInsideItsLastSectorIsReadToItsEnd) {
    disc_area d(archive_with_slack(700));
    const bytes iso = sample::iso_image({{"CG.KWZ;1", d.archive}});
    const bytes cut(iso.begin(), iso.begin() + long(19 * SECTOR + d.archive.size()));
    const std::string image = d.area.path("cut.iso");
    sample::write_file(image, cut);
    const std::string whole = d.area.extract(d.area.original, "whole"), read = d.area.folder("read");
    const run_result r = d.area.t.run_as(tool_executable(), {"-o", tool_path(read), tool_path(image)});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(files_in(read), files_in(whole));
    if (under_wine()) return;
    const std::string in_place = d.edit_in_place(), made = d.area.path("new.iso");
    ASSERT_EQ(d.pack(image, made, in_place).status, 0);
    const bytes new_image = sample::read_file(made), new_archive = d.new_archive(in_place);
    ASSERT_EQ(new_image.size(), cut.size());
    EXPECT_TRUE(std::equal(new_archive.begin(), new_archive.end(), new_image.begin() + 19 * SECTOR));
}

}  // namespace

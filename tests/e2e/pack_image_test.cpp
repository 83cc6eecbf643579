// tivoka-pack writing a disc image: the original as users have it (an ISO image made
// by xorriso with Joliet and Rock Ridge names, raw sectors with their error codes, BIN
// files with audio tracks), pictures edited by Pillow, and the new image read back by
// the tools users have (isoinfo, bsdtar), by a checker of raw sectors of the tests' own,
// and by tivoka.
#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>

#include <gtest/gtest.h>

#include "archive_builder.h"
#include "disc_image_builder.h"
#include "disc_support.h"
#include "pack_support.h"
#include "tool_runner.h"

using namespace e2e;
using sample::bytes;
namespace fs = std::filesystem;

namespace {

constexpr size_t SECTOR = 2048;

// What a command prints on its standard output.
std::string output_of(const std::string& command) {
    std::string text;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return text;
    std::array<char, 4096> buffer;
    for (size_t got; (got = fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0;) text.append(buffer.data(), got);
    return text;
}

struct listed {
    uint64_t sector, size;
};
// The files of an image's root and DATA directories as isoinfo lists them (the Joliet
// names with `joliet`), by name without the version.
std::map<std::string, listed> iso_listing(const std::string& image, bool joliet) {
    const std::string text = output_of("isoinfo -l " + std::string(joliet ? "-J " : "") + "-i '" + image + "'");
    std::map<std::string, listed> files;
    const std::regex line(R"(\s(\d+) \w{3} +\d+ \d{4} \[ *(\d+) \d+\]  (\S+?)(;1)? *$)");
    std::smatch m;
    std::istringstream lines(text);
    for (std::string l; std::getline(lines, l);)
        if (std::regex_search(l, m, line) && m[3] != "." && m[3] != "..")
            files[m[3]] = {std::stoull(m[2]), std::stoull(m[1])};
    return files;
}

uint64_t volume_size(const std::string& image) {
    const std::string text = output_of("isoinfo -d -i '" + image + "'");
    std::smatch m;
    return std::regex_search(text, m, std::regex(R"(Volume size is: (\d+))")) ? std::stoull(m[1]) : 0;
}

// An archive whose every entry is a small 8-bit picture (so that a change to one shows
// in no other), padded so that its last sector has `slack` bytes free.
bytes archive_with_slack(size_t slack) {
    sample::archive a;
    for (int n = 0; n < sample::ENTRIES; ++n)
        a.records[n] = sample::standard_record(4, 2, 8, {0x7FFF, 0x001F, 0x03E0}, {0, 1, 2, 1, 0, 1, 2, 2});
    bytes archive = a.build();
    archive.resize((archive.size() / SECTOR + 2) * SECTOR - slack, 0);
    return archive;
}

// A scratch area with the original made by xorriso from a folder holding the archive and
// the files `others` (name and size), and the pictures tivoka extracts from it.
struct image_area {
    pack_area area;
    std::string iso = area.path("game.iso"), pictures;
    bytes archive;

    image_area(const bytes& a, const std::map<std::string, size_t>& others) : area(a), archive(a) {
        const std::string tree = area.folder("tree");
        sample::write_file(tree + "/CG.KWZ", a);
        fs::create_directories(tree + "/DATA");
        for (const auto& [name, size] : others) {
            bytes content(size);
            for (size_t i = 0; i < size; ++i) content[i] = uint8_t(i * 7 + name.size());
            sample::write_file(tree + "/" + name, content);
        }
        shell("xorriso -no_rc -report_about FAILURE -as mkisofs -J -R -o '" + iso + "' '" + tree + "' 2>/dev/null");
        pictures = area.extract(area.original, "pictures");
    }
    run_result pack(const std::string& made, const std::vector<std::string>& given) {
        std::vector<std::string> args = {"-o", made, iso};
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
    } cases[] = {
        {"unchanged", 1000, {{"A.TXT", 3000}, {"ZZ.TXT", 5000}}, 4, 2, "kept"},
        {"an edit that fits the last sector", 1000, {{"A.TXT", 3000}, {"ZZ.TXT", 5000}}, 6, 2, "kept"},
        {"an edit that grows where nothing follows", 10, {{"A.TXT", 3000}}, 64, 64, "kept"},
        {"an edit that grows before another file", 10, {{"A.TXT", 3000}, {"ZZ.TXT", 5000}, {"DATA/ZZ.BIN", 9000}},
         64, 64, "moved"},
    };
    for (const iso_case& c : cases) {
        SCOPED_TRACE(c.what);
        image_area image(archive_with_slack(c.slack), c.others);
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

}  // namespace

// Every output file appears whole or not at all: what stands under its name is
// replaced, never written through; a failed write keeps the old file; an interrupt or a
// kill leaves only complete files; and the direct-colour expansion leaves the pixel
// buffer as later pictures expect it.
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <cerrno>
#include <filesystem>
#include <random>

#include <gtest/gtest.h>

#include "archive_builder.h"
#include "bitmap_check.h"
#include "fixtures.h"
#include "tool_runner.h"

namespace fs = std::filesystem;
using namespace e2e;
using sample::bytes;

namespace {

const bytes OLD_BYTES = {'o', 'l', 'd', ' ', 'f', 'i', 'l', 'e'};

sample::bytes one_image_archive() {
    sample::archive a;
    a.records[0] = sample::standard_record(320, 240, 8, skewed_palette(256, 1), asymmetric(320, 240, 256));
    return a.build();
}

// The file entry 0 gives, from a run in an empty directory.
bytes reference_file() {
    tool_run t;
    t.put_archive(one_image_archive());
    EXPECT_EQ(t.run({"D"}).status, 0);
    return t.output("CGKWZ000.BMP");
}

bool is_regular_file(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

TEST(Publishing, WhatStandsUnderTheNameIsReplacedNeverFollowed) {
    if (under_wine()) GTEST_SKIP() << "Linux links and FIFOs";
    const bytes expected = reference_file();
    const char* plants[] = {"symbolic link to a file", "symbolic link to nowhere", "hard link", "FIFO",
                            "regular file"};
    for (const std::string plant : plants) {
        SCOPED_TRACE(plant);
        tool_run t;
        t.put_archive(one_image_archive());
        const std::string name = t.output_dir() + "/CGKWZ000.BMP", other = t.root() + "/other";
        if (plant == "symbolic link to a file" || plant == "hard link") {
            sample::write_file(other, OLD_BYTES);
            if (plant == "hard link")
                fs::create_hard_link(other, name);
            else
                fs::create_symlink(other, name);
        } else if (plant == "symbolic link to nowhere") {
            fs::create_symlink(other, name);
        } else if (plant == "FIFO") {
            ASSERT_EQ(mkfifo(name.c_str(), 0644), 0);
        } else {
            sample::write_file(name, OLD_BYTES);
        }
        t.signal_after(SIGKILL, 20'000'000);  // a run that blocks on the FIFO ends here
        run_result r = t.run({"D"});
        EXPECT_EQ(r.out, full_countdown());
        EXPECT_EQ(r.status, 0);
        // (Reading a FIFO left in place would block the test.)
        ASSERT_TRUE(is_regular_file(name));
        EXPECT_TRUE(same_file(t.output("CGKWZ000.BMP"), expected));
        struct stat info;
        ASSERT_EQ(stat(name.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0644u) << "the mode a created file gets under umask 022";
        // The other name keeps its bytes, or does not come into being.
        if (plant == "symbolic link to nowhere") {
            EXPECT_FALSE(fs::exists(other));
        } else if (plant != "FIFO" && plant != "regular file") {
            EXPECT_EQ(read_file(other), OLD_BYTES);
        }
    }
}

// A file that cannot be written completely keeps the old one under its name, and
// nothing else is left.
TEST(Publishing, FailedWriteKeepsTheOldFile) {
    if (under_wine()) GTEST_SKIP() << "Linux limits and mounts";
    const std::string message = "1550\rfile write error![CGKWZ000.BMP]\n";
    {
        SCOPED_TRACE("file-size limit");
        tool_run t;
        t.put_archive(one_image_archive());
        sample::write_file(t.output_dir() + "/CGKWZ000.BMP", OLD_BYTES);
        t.limit_file_size(10000);
        run_result r = t.run({"D"});
        EXPECT_EQ(r.out, message);
        EXPECT_EQ(r.err, "tivoka: cannot write CGKWZ000.BMP: File too large\n" + summary(0, 1551));
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(t.output_files(), std::vector<std::string>{"CGKWZ000.BMP"});
        EXPECT_EQ(t.output("CGKWZ000.BMP"), OLD_BYTES);
    }
    if (geteuid() != 0) GTEST_SKIP() << "a small file system needs root to mount";
    SCOPED_TRACE("full file system");
    tool_run t;
    t.put_archive(one_image_archive());
    const std::string small = t.root() + "/small";
    fs::create_directory(small);
    if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0) {
        ASSERT_EQ(errno, EPERM) << std::strerror(errno);
        GTEST_SKIP() << "this system lets no one mount a file system here";
    }
    sample::write_file(small + "/CGKWZ000.BMP", OLD_BYTES);
    sample::write_file(small + "/filler", bytes(40000, 1));
    run_result r = t.run_native_in(small, {"D"});
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(small)) left.push_back(entry.path().filename().string());
    bytes kept = read_file(small + "/CGKWZ000.BMP");
    umount(small.c_str());
    EXPECT_EQ(r.out, message);
    EXPECT_EQ(r.err, "tivoka: cannot write CGKWZ000.BMP: No space left on device\n" + summary(0, 1551));
    EXPECT_EQ(r.status, 1);
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"CGKWZ000.BMP", "filler"}));
    EXPECT_EQ(kept, OLD_BYTES);
}

// A run stopped at any moment leaves only complete files: each one present is
// exactly what an uninterrupted run writes. An interrupt leaves no temporary file; a
// kill may leave one, never under a name the tool gives its pictures.
TEST(Publishing, StoppedRunsLeaveOnlyCompleteFiles) {
    if (under_wine()) GTEST_SKIP() << "Linux signals";
    sample::archive a;
    for (int n = 0; n < 300; ++n) {
        int w = 200 + n % 7, h = 120 + n % 5;
        a.records[n] = n % 3 == 1 ? sample::direct_record(w / 2, h, sample::words(size_t(w / 2) * h, uint16_t(n)))
                                  : sample::standard_record(w, h, 8, skewed_palette(256, unsigned(n)),
                                                            asymmetric(w, h, 256));
    }
    const bytes archive = a.build();

    tool_run whole;
    whole.put_archive(archive);
    auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(whole.run({"D"}).status, 0);
    const long run_us = long(std::chrono::duration_cast<std::chrono::microseconds>(
                                 std::chrono::steady_clock::now() - started).count());
    std::map<std::string, bytes> complete;
    for (const auto& name : whole.output_files()) complete[name] = whole.output(name);

    std::mt19937 random(20261220);
    for (int signal_number : {SIGINT, SIGTERM, SIGKILL})
        for (int i = 0; i < 12; ++i) {
            tool_run t;
            t.put_archive(archive);
            // Half the runs replace the files of an earlier run, through temporary names.
            const bool replacing = i % 2 == 1;
            if (replacing)
                for (const auto& [name, content] : complete) sample::write_file(t.output_dir() + "/" + name, OLD_BYTES);
            const long delay = long(random() % uint32_t(run_us + 1));
            SCOPED_TRACE("signal " + std::to_string(signal_number) + " after " + std::to_string(delay) + " us" +
                         (replacing ? ", replacing" : ""));
            t.signal_after(signal_number, delay);
            run_result r = t.run({"D"});
            if (r.status != 0) {
                EXPECT_EQ(r.status, 128 + signal_number);
            }
            for (const auto& name : t.output_files()) {
                if (name.rfind(".tivoka-", 0) == 0) {
                    EXPECT_EQ(signal_number, SIGKILL) << "temporary " << name << " left";
                    continue;
                }
                ASSERT_TRUE(complete.count(name)) << name;
                bytes file = t.output(name);
                if (replacing && file == OLD_BYTES) continue;
                EXPECT_TRUE(same_file(file, complete[name])) << name << " is not the complete file";
            }
        }
}

// The decoder expands direct-colour words into the pixel buffer: an odd-count 4-bit
// picture after it shows, in its last pixel's high nibble, the byte the expansion left
// behind its copied pixels.
TEST(Publishing, ExpandedColoursStayInThePixelBuffer) {
    const sample::words colours = {0x7FFF, 0x03E0, 0x7C00, 0x8000, 0x001F, 0x1234, 0x0421, 0x5AB3, 0x2D6B};
    const sample::words palette = skewed_palette(16, 7);
    // 3 x 3 pixels: four bytes copied, the fifth byte's high nibble read from the buffer.
    const bytes indices = {1, 2, 3, 4, 5, 6, 7, 8, 0};
    bytes packed = sample::pack_nibbles(indices);
    packed.pop_back();
    sample::archive a;
    a.records[0] = sample::direct_record(3, 3, colours);
    a.records[1] = sample::standard_record(3, 3, 4, palette, packed);
    tool_run t;
    t.put_archive(a.build());
    run_result r = t.run({"D"});
    EXPECT_EQ(r.status, 0);
    // Byte 4 of the expanded pixels: the green of the second colour word (blue, green, red).
    const uint8_t residue = colour_of(colours[1]).g;
    bytes shown = indices;
    shown[8] = uint8_t(residue >> 4);
    EXPECT_TRUE(direct_bmp_matches(t.output("CGKWZ000.BMP"), direct_picture(3, 3, colours)));
    EXPECT_TRUE(indexed_bmp_matches(t.output("CGKWZ001.BMP"), 16, indexed_picture(3, 3, palette, shown)));
}

// A file is written from its rows where the picture holds them, many to a call: tall
// pictures of each form, with row padding, are written whole and exact, as are those
// whose padded rows outnumber what one call takes.
TEST(Publishing, TallPicturesWrittenFromTheirRows) {
    const sample::words palette = skewed_palette(256, 3), sixteen = skewed_palette(16, 4);
    sample::archive a;
    a.records[0] = sample::standard_record(3, 2000, 8, palette, asymmetric(3, 2000, 256));
    a.records[1] = sample::standard_record(6, 1500, 4, sixteen, sample::pack_nibbles(asymmetric(6, 1500, 16)));
    sample::words words(5 * 900);
    for (size_t i = 0; i < words.size(); ++i) words[i] = uint16_t((i * 2654435761u) >> 17) & 0x7FFF;
    a.records[2] = sample::direct_record(5, 900, words);
    tool_run t;
    t.put_archive(a.build());
    const run_result r = t.run({"D"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(indexed_bmp_matches(t.output(bmp_name(0)), 256, indexed_picture(3, 2000, palette, asymmetric(3, 2000, 256))));
    EXPECT_TRUE(indexed_bmp_matches(t.output(bmp_name(1)), 16, indexed_picture(6, 1500, sixteen, asymmetric(6, 1500, 16))));
    EXPECT_TRUE(direct_bmp_matches(t.output(bmp_name(2)), direct_picture(5, 900, words)));
}

}  // namespace

// The sample archive that the project's generator writes: every kind of picture comes
// out, and every file is a BMP that an independent reader decodes.
#include <cstdlib>
#include <filesystem>
#include <set>

#include <gtest/gtest.h>

#include "bitmap_check.h"
#include "tool_runner.h"

using namespace e2e;

TEST(SampleArchive, EveryKindOfPictureIsWritten) {
    tool_run t;
    std::string disc = t.disc_dir('S');
    std::filesystem::create_directories(disc);
    std::string command = std::string(TIVOKA_SAMPLE_GENERATOR) + " " + disc + "/CG.KWZ";
    ASSERT_EQ(std::system(command.c_str()), 0);
    t.map_drive('S', disc);
    run_result r = t.run({"S"});
    EXPECT_EQ(r.out, full_countdown());
    EXPECT_EQ(tool_messages(r.err), "");
    EXPECT_EQ(r.status, 0);

    std::set<int> expected = {0, 1, 2, 3, 48, 49, 50, 51, 56, 57, 58, 59};
    for (int n = 0; n < 1551; ++n)
        if (is_special_entry(n)) expected.insert(n);
    std::vector<std::string> names;
    for (int n : expected) names.push_back(bmp_name(n));
    ASSERT_EQ(t.output_files(), names);

    std::map<int, int> files_by_depth;
    for (int n : expected) {
        SCOPED_TRACE(n);
        sample::bytes file = t.output(bmp_name(n));
        ASSERT_GE(file.size(), 54u);
        EXPECT_EQ(u32le(file, 2), file.size());
        picture p = decode_bmp(file);
        EXPECT_EQ(uint32_t(p.width), u32le(file, 18));
        EXPECT_EQ(uint32_t(p.height), u32le(file, 22));
        ++files_by_depth[int(u16le(file, 28))];
    }
    EXPECT_EQ(files_by_depth, (std::map<int, int>{{4, 8}, {8, 4 + 24 + 255}, {24, 4}}));

    // The Windows build writes the very bytes the Linux build writes, BMP and PNG.
    if (under_wine()) {
        std::string native = t.root() + "/native";
        std::filesystem::create_directories(native);
        ASSERT_EQ(t.run_native_in(native, {"S"}).status, 0);
        for (int n : expected)
            EXPECT_TRUE(same_file(t.output(bmp_name(n)), read_file(native + "/" + bmp_name(n)))) << bmp_name(n);
        ASSERT_EQ(t.run({"--png", "S"}).status, 0);
        ASSERT_EQ(t.run_native_in(native, {"--png", "S"}).status, 0);
        for (int n : expected) {
            const std::string png = bmp_name(n).substr(0, 8) + ".PNG";
            const sample::bytes windows = t.output(png);
            EXPECT_FALSE(windows.empty()) << png;
            EXPECT_TRUE(windows == read_file(native + "/" + png)) << png << " differs";
        }
    }
}

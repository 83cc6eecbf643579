// Output directory, file names and colour conversion.
#include <gtest/gtest.h>

#include "bitmap/output_name.h"
#include "colour_word.h"
#include "run/run.h"

namespace {

TEST(OutputDirectory, CutAfterTheLastColonOrBackslash) {
    struct {
        const char* executable;
        const char* directory;
    } cases[] = {
        {"C:\\TOOLS\\X.EXE", "C:\\TOOLS\\"},
        {"C:\\X.EXE", "C:\\"},
        {"D:X.EXE", "D:"},
        {"C:\\A:B\\C", "C:\\A:B\\"},
        {"X.EXE", ""},
        {"/usr/local/bin/tivoka", ""},
        {"/opt/odd\\dir/tivoka", "/opt/odd\\"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(output_directory_of(c.executable), c.directory) << c.executable;
}

TEST(OutputName, DirectoryPrefixAndThreeHexDigits) {
    output_naming naming;
    naming.directory = "C:\\TOOLS\\";
    std::string name;
    struct {
        int n;
        const char* name;
    } cases[] = {{0, "C:\\TOOLS\\CGKWZ000.BMP"}, {10, "C:\\TOOLS\\CGKWZ00A.BMP"},
                 {171, "C:\\TOOLS\\CGKWZ0AB.BMP"}, {1550, "C:\\TOOLS\\CGKWZ60E.BMP"}};
    for (const auto& c : cases) {
        build_output_name(name, naming, c.n);
        EXPECT_EQ(name, c.name);
    }
}

TEST(ColourWord, FiveBitComponentsShiftedLeftByThree) {
    struct {
        uint32_t word;
        uint8_t blue, green, red;
    } cases[] = {{0x7FFF, 248, 248, 248}, {0x001F, 0, 0, 248}, {0x7C00, 248, 0, 0},
                 {0x03E0, 0, 248, 0},     {0x8000, 0, 0, 0},   {0x1234, 0x20, 0x88, 0xA0}};
    for (const auto& c : cases) {
        EXPECT_EQ(colour_blue(c.word), c.blue) << c.word;
        EXPECT_EQ(colour_green(c.word), c.green) << c.word;
        EXPECT_EQ(colour_red(c.word), c.red) << c.word;
    }
}

}  // namespace

// --list: what each entry holds, one line each, from the same pass as a run, without
// writing anything.
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "archive_builder.h"
#include "tool_runner.h"

namespace fs = std::filesystem;
using namespace e2e;
using sample::bytes;

namespace {

const std::string HEADER = "entry\tfile\tkind\twidth\theight\toffset\tsize\tnote\n";

std::string text_of(const bytes& b) { return std::string(b.begin(), b.end()); }

// The listing of the sample archive is what its generator says it put there.
TEST(Listing, SampleArchiveAsItsGeneratorMadeIt) {
    tool_run t;
    const std::string disc = t.disc_dir('S');
    fs::create_directories(disc);
    const std::string command = std::string(TIVOKA_SAMPLE_GENERATOR) + " " + disc + "/CG.KWZ --listing " + t.root() +
                                "/listing.tsv";
    ASSERT_EQ(std::system(command.c_str()), 0);
    t.map_drive('S', disc);
    std::string listing = text_of(sample::read_file(t.root() + "/listing.tsv"));
    ASSERT_EQ(listing.compare(0, HEADER.size(), HEADER), 0);
    for (const bool png : {false, true}) {
        SCOPED_TRACE(png ? "--png" : "BMP");
        const std::string dir = t.root() + "/never-made";
        std::vector<std::string> args = {"--list", "-o", dir, "S"};
        if (png) args.insert(args.begin(), "--png");
        run_result r = t.run(args);
        std::string expected = listing;
        if (png)
            for (size_t at = 0; (at = expected.find(".BMP", at)) != std::string::npos;) expected.replace(at, 4, ".PNG");
        EXPECT_EQ(r.out, console(expected));
        EXPECT_EQ(tool_messages(r.err), "");
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(t.output_files().empty());
        EXPECT_FALSE(fs::exists(dir));
    }
}

// Refused entries are "skipped" with the reason; the buffers carry over as in a run,
// and a record that was not read fails the run as it does.
TEST(Listing, SkippedEntriesAndTheirReasons) {
    sample::archive a;
    a.records[0] = sample::standard_record(2, 1, 8, {0x7FFF}, {0, 0});
    a.records[1] = sample::standard_record(2, 1, 8, sample::words(257, 1), {0, 0});
    a.forced[2] = {0x10000000, 20};
    a.forced[3] = {0, 0};  // size 0 after a record not read
    a.forced[4] = {0, 0};
    a.records[5] = sample::standard_record(3, 2, 4, {}, {0x12, 0x34, 0x56});
    const bytes archive = a.build();
    const std::string offset_0 = std::to_string(a.location_of(0).offset), offset_1 = std::to_string(a.location_of(1).offset),
                      offset_5 = std::to_string(a.location_of(5).offset), length = std::to_string(archive.size());
    tool_run t;
    t.put_archive(archive);
    run_result r = t.run({"--list", "D"});
    const std::string lines = HEADER + "0\tCGKWZ000.BMP\t8-bit\t2\t1\t" + offset_0 + "\t12\t\n" +
                              "1\t-\tskipped\t-\t-\t" + offset_1 + "\t524\tpalette count above 256\n" +
                              "2\t-\tskipped\t-\t-\t268435456\t20\tthe archive ends before this entry's record "
                              "(offset 268435456, archive " + length + " bytes)\n" +
                              "3\t-\tskipped\t-\t-\t0\t0\tit repeats a record that could not be read\n" +
                              "4\t-\tskipped\t-\t-\t0\t0\tit repeats a record that could not be read\n" +
                              "5\tCGKWZ005.BMP\t4-bit\t3\t2\t" + offset_5 + "\t11\t\n";
    EXPECT_EQ(r.out.substr(0, console(lines).size()), console(lines));
    EXPECT_EQ(tool_messages(r.err), "");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(t.output_files().empty());
}

TEST(Listing, WrongMagicListsNothing) {
    sample::archive a;
    a.header = {'N', 'O', 'P', 'E'};
    tool_run t;
    const std::string disc = t.put_archive(a.build());
    run_result r = t.run({"--list", "D"});
    EXPECT_EQ(r.out, console(HEADER));
    const std::string path = under_wine() ? "D:\\CG.KWZ" : disc + "/CG.KWZ";
    EXPECT_EQ(tool_messages(r.err), "tivoka: " + path + " is not an archive (it does not begin with SIFF)\n");
    EXPECT_EQ(r.status, 1);
}

}  // namespace

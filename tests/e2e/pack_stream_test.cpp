// tivoka-pack reads the original as it goes rather than whole: whichever read fails, the
// run ends with the reason and leaves every name as it was.
#include <filesystem>

#include <gtest/gtest.h>

#include "archive_builder.h"
#include "pack_support.h"
#include "tool_runner.h"

using namespace e2e;
using sample::bytes;
namespace fs = std::filesystem;

namespace {

const bytes OLD_BYTES = {'o', 'l', 'd'};

TEST(PackStreams, AnUnreadableOriginalWritesNothing) {
    if (under_wine()) GTEST_SKIP() << "the failing reads are injected into Linux processes";
    sample::archive a;
    for (int n = 0; n < 4; ++n) a.records[n] = sample::standard_record(4, 2, 8, {0x7FFF, 0x001F}, {1, 1, 1, 1, 0, 1, 0, 1});
    bytes original = a.build();
    const uint64_t record_2 = uint64_t(original[128]) << 24 | original[129] << 16 | original[130] << 8 | original[131];
    // Bytes after the last record, which only the copy into the new archive reads.
    const uint64_t tail = original.size();
    original.insert(original.end(), 4096, 0xEE);

    pack_area area(original);
    const std::string pictures = area.extract(area.original, "pictures");
    area.folder("edited");
    edit(pictures + "/CGKWZ001.BMP", area.path("edited/CGKWZ001.BMP"), "pixel 0 0 0");
    const std::string made = area.path("out/new.kwz");
    fs::create_directories(area.path("out"));
    area.t.preload(TIVOKA_FAILING_READS);
    struct scratch {
        const char* where;
        uint64_t at;
    };
    for (const scratch& s : {scratch{"in the index", 112 + 8 * 3}, scratch{"in a record", record_2 + 3},
                             scratch{"after the records", tail + 100}}) {
        SCOPED_TRACE(s.where);
        sample::write_file(made, OLD_BYTES);
        area.t.set_env("TIVOKA_FAIL_READ_AT", std::to_string(s.at));
        const run_result r = area.pack(made, {area.path("edited/CGKWZ001.BMP")});
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "tivoka-pack: " + area.original + " cannot be read: Input/output error\n");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(sample::read_file(made), OLD_BYTES);
        EXPECT_EQ(files_in(area.path("out")).size(), 1u) << "a temporary was left";
    }
}

}  // namespace

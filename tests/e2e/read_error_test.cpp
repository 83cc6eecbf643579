// A read error is not the end of the file: an archive that cannot be read where it
// should be gives no pictures from there and a failed run, while a short read at the
// end goes on with what the buffers hold. The archive itself must be a file.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include <gtest/gtest.h>

#include "archive_builder.h"
#include "bitmap_check.h"
#include "fixtures.h"
#include "overlay_records.h"
#include "pictures.h"
#include "tool_runner.h"

namespace fs = std::filesystem;
using namespace e2e;
using sample::bytes;

namespace {

const std::string READ_ERROR = "read error (Input/output error)";

// Every kind of picture, and a portrait whose overlay record other portraits share.
sample::archive mixed_archive() {
    sample::archive a;
    a.records[0] = sample::standard_record(5, 3, 8, skewed_palette(256, 1), asymmetric(5, 3, 256));
    a.records[2] = sample::standard_record(7, 3, 4, skewed_palette(16, 2), sample::pack_nibbles(asymmetric(7, 3, 16)));
    a.forced[3] = {0, 0};  // size 0: entry 2's record again
    a.records[48] = sample::direct_record(3, 2, {0x7FFF, 0x001F, 0x7C00, 0x8000, 0x03E0, 0x1234});
    a.records[152] = sample::screen_record(skewed_palette(16, 3), bytes(320 * 240 / 2, 0x5A));
    a.records[1183] = sample::portrait_record(12, 9, {2, 3, 4, 3}, {5, 2, 3, 2}, 0, skewed_palette(256, 4),
                                              base_picture(12, 9, 4));
    a.records[934] = sample::overlay_record(1, bytes(12, 7), bytes(6, 9));
    return a;
}

struct outcome {
    run_result result;
    std::map<std::string, bytes> files;
};

outcome run_on(const sample::archive& a, long long fail_at = -1, std::string* archive_path = nullptr) {
    tool_run t;
    const std::string disc = t.put_archive(a.build());
    if (archive_path) *archive_path = disc + "/CG.KWZ";
    if (fail_at >= 0) {
        t.preload(TIVOKA_FAILING_READS);
        t.set_env("TIVOKA_FAIL_READ_AT", std::to_string(fail_at));
    }
    outcome out{t.run({"D"}), {}};
    for (const auto& name : t.output_files()) out.files[name] = t.output(name);
    return out;
}

TEST(ReadErrors, HeaderOrIndexUnreadableEndsTheRun) {
    if (under_wine()) GTEST_SKIP() << "the failing reads are injected into Linux processes";
    for (long long at : {0LL, 60LL, 112LL, 112LL + 8 * 700, 112LL + 12407}) {
        SCOPED_TRACE(at);
        std::string path;
        outcome out = run_on(mixed_archive(), at, &path);
        EXPECT_EQ(out.result.out, "file read error![D:\\CG.KWZ]\n");
        EXPECT_EQ(out.result.err, "tivoka: " + path + ": read error (Input/output error)\n" + summary(0, 1551));
        EXPECT_EQ(out.result.status, 1);
        EXPECT_TRUE(out.files.empty());
    }
}

// The entry whose record cannot be read gives no file and a line; so does every
// portrait whose overlay record cannot be read. Every other file is as in an
// undamaged run, and the run, complete, ends with status 1.
TEST(ReadErrors, UnreadableEntryGivesNoFileAndFailsTheRun) {
    if (under_wine()) GTEST_SKIP() << "the failing reads are injected into Linux processes";
    const sample::archive a = mixed_archive();
    const outcome undamaged = run_on(a);
    ASSERT_EQ(undamaged.result.status, 0);
    ASSERT_EQ(undamaged.result.err, "");

    std::vector<int> sharing_934;  // the overlay record read a second time for each
    for (int k = 0; k < sample::PORTRAITS; ++k)
        if (sample::PORTRAIT_OVERLAYS[size_t(k)] == 934) sharing_934.push_back(sample::FIRST_PORTRAIT + k);
    ASSERT_GE(sharing_934.size(), 3u);

    struct {
        int entry;               // whose record the scratch lies in
        std::vector<int> lost;   // entries that give no file
    } cases[] = {
        {0, {0}},
        {2, {2, 3}},  // and the size-0 entry after it, which would decode the same buffer
        {48, {48}},
        {152, {152}},
        {1183, {1183}},
        {5, {5}},  // an entry that gives no file anyway still fails the run
        {934, {}},
    };
    cases[6].lost.push_back(934);
    cases[6].lost.insert(cases[6].lost.end(), sharing_934.begin(), sharing_934.end());

    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        sample::index_entry where = a.location_of(c.entry);
        outcome out = run_on(a, where.offset + where.size / 2);
        EXPECT_EQ(out.result.out, full_countdown());
        std::string lines;
        for (int n : c.lost) lines += skipped(n, n == 3 ? "it repeats a record that could not be read" : READ_ERROR);
        EXPECT_EQ(entry_lines(out.result.err), collapsed(lines));
        EXPECT_EQ(out.result.status, 1);
        std::map<std::string, bytes> expected = undamaged.files;
        for (int n : c.lost) expected.erase(bmp_name(n));
        ASSERT_EQ(out.files.size(), expected.size());
        // Pictures decoded from their own records are as in the undamaged run; those
        // decoded by number from what earlier records left in the buffers may differ.
        for (const auto& [name, content] : expected) {
            unsigned n = 0;
            ASSERT_TRUE(out.files.count(name)) << name;
            if (std::sscanf(name.c_str(), "CGKWZ%3X.BMP", &n) == 1 && !is_special_entry(int(n))) {
                EXPECT_TRUE(same_file(out.files[name], content)) << name;
            }
        }
    }
}

// A record whose size runs past the end of the file is read as far as the file goes,
// and a line says so; the rest of the record buffer keeps what the record before it
// left there.
TEST(ReadErrors, ShortReadAtTheEndOfTheArchiveKeepsTheBuffer) {
    const bytes before = asymmetric(4, 4, 200), last = base_picture(4, 4, 9);
    sample::archive a;
    a.records[1549] = sample::standard_record(4, 4, 8, {}, before);
    a.records[1550] = sample::standard_record(4, 4, 8, {}, last);
    a.records[1550].resize(8 + 8);  // the archive ends after eight of its pixels
    a.forced[1550] = {a.location_of(1550).offset, 8 + 16};
    outcome out = run_on(a);
    EXPECT_EQ(out.result.out, full_countdown());
    EXPECT_EQ(entry_lines(out.result.err), "tivoka: CGKWZ60E.BMP: the archive ends inside its record (16 of 24 bytes)\n");
    EXPECT_EQ(out.result.status, 0);
    bytes mixed = before;
    std::copy(last.begin(), last.begin() + 8, mixed.begin());
    EXPECT_TRUE(indexed_bmp_matches(out.files[bmp_name(1550)], 256, indexed_picture(4, 4, sample::words(256, 0), mixed)));
}

TEST(ReadErrors, ArchiveMustBeAFile) {
    if (under_wine()) GTEST_SKIP() << "Linux file kinds";
    const char* kinds[] = {"directory", "FIFO", "socket"};
    for (const std::string kind : kinds) {
        SCOPED_TRACE(kind);
        tool_run t;
        std::string disc = t.put_archive(mixed_archive().build(), 'D', "OTHER.KWZ");
        std::string path = disc + "/CG.KWZ";
        if (kind == "directory") {
            fs::create_directory(path);
        } else if (kind == "FIFO") {
            ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
        } else {
            int s = socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address = {};
            address.sun_family = AF_UNIX;
            ASSERT_LT(path.size(), sizeof address.sun_path);
            std::strcpy(address.sun_path, path.c_str());
            ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
            close(s);
        }
        t.signal_after(SIGKILL, 20'000'000);  // a run that blocks on the FIFO ends here
        run_result r = t.run({"D"});
        EXPECT_EQ(r.out, "file open error![D:\\CG.KWZ]\n");
        EXPECT_EQ(r.err, "tivoka: " + path + " is a " + kind + "\n");
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(t.output_files().empty());
    }
}

// Of the names that match ignoring case, only regular files count.
TEST(ReadErrors, CaseInsensitiveLookupSkipsDirectories) {
    if (under_wine()) GTEST_SKIP() << "Linux lookup only";
    tool_run t;
    std::string disc = t.put_archive(mixed_archive().build(), 'D', "cg.kwz");
    fs::create_directory(disc + "/Cg.Kwz");
    run_result r = t.run({"D"});
    EXPECT_EQ(r.out, full_countdown());
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(fs::exists(t.output_dir() + "/CGKWZ000.BMP"));
}

// A standard output that fails makes the run a failure; a closed pipe ends the run as
// it ends any program.
TEST(ReadErrors, StandardOutputThatFails) {
    if (under_wine()) GTEST_SKIP() << "Linux devices";
    tool_run full;
    full.put_archive(mixed_archive().build());
    full.send_stdout_to("/dev/full");
    run_result r = full.run({"D"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(fs::exists(full.output_dir() + "/CGKWZ000.BMP"));

    tool_run closed;
    closed.put_archive(mixed_archive().build());
    closed.send_stdout_to(tool_run::CLOSED_PIPE);
    EXPECT_EQ(closed.run({"D"}).status, 128 + SIGPIPE);
}

}  // namespace

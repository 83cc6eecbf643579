// Archives cut short, as an interrupted copy leaves them: no picture is made from a
// record the archive does not hold, each such entry says why, and the run fails; a
// record the end cuts in the middle is decoded as far as it goes, with a line.
#include <algorithm>
#include <map>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "archive_builder.h"
#include "bitmap_check.h"
#include "composite_model.h"
#include "fixtures.h"
#include "pictures.h"
#include "tool_runner.h"

using namespace e2e;
using sample::bytes;
using sample::words;

namespace {

constexpr size_t INDEX_START = 112, RECORDS_START = 112 + 1551 * 8;

const words PALETTE_A = skewed_palette(256, 1), PALETTE_B = skewed_palette(256, 9), SHORT_PALETTE = skewed_palette(16, 5);

// Every kind of record in entry order, then, at the end of the file, two records whose
// entries come earlier: entry 50's full palette, which entry 57 (16 colours of its own)
// shows in an undamaged archive, and the overlay record of portrait 1183. Entries 3, 51
// and 153 have size 0 and repeat the record before them. Every other entry reads
// entry 0's record, the first in the file: a picture too large for the pixel buffer,
// which the standard decoder refuses whatever the entry number.
struct fixture {
    bytes whole;
    sample::archive a;
    size_t tail = 0;  // where the two records at the end begin
};

fixture make_fixture() {
    fixture f;
    sample::archive& a = f.a;
    for (auto& record : a.records) record.clear();
    a.records[0] = sample::standard_record(65535, 65535, 8, {}, {});
    a.records[2] = sample::standard_record(5, 3, 8, PALETTE_A, asymmetric(5, 3, 256));
    a.records[48] = sample::standard_record(7, 3, 4, skewed_palette(16, 2), sample::pack_nibbles(asymmetric(7, 3, 16)));
    a.records[56] = sample::direct_record(3, 2, {0x7FFF, 0x001F, 0x7C00, 0x8000, 0x03E0, 0x1234});
    a.records[57] = sample::standard_record(4, 4, 8, SHORT_PALETTE, asymmetric(4, 4, 256));
    a.records[152] = sample::screen_record(skewed_palette(16, 3), sample::pack_nibbles(asymmetric(320, 240, 16)));
    a.records[700] = sample::sheet_record({20, 10, 6, 4}, {40, 30, 5, 5}, base_picture(288, 144, 3),
                                          repeat(holed_frame(6, 4, 251), 4), repeat(holed_frame(5, 5, 252), 4),
                                          skewed_palette(256, 4));
    a.records[1183] = sample::portrait_record(12, 9, {2, 3, 4, 3}, {5, 2, 3, 2}, 0, skewed_palette(256, 6),
                                              base_picture(12, 9, 4));
    for (int n : {3, 51, 153}) a.forced[n] = {0, 0};
    a.share_record_of(0);
    for (int n : {50, 934}) a.forced.erase(n);
    f.whole = a.build();
    f.tail = f.whole.size();
    const bytes entry_50 = sample::standard_record(4, 4, 8, PALETTE_B, asymmetric(4, 4, 200));
    // Three frames of part 1, then two of part 2, of which the portrait draws the first.
    const bytes overlay = sample::overlay_record(3, repeat(holed_frame(4, 3, 7), 3), repeat(holed_frame(3, 2, 9), 2));
    for (const auto& [n, record] : {std::pair<int, const bytes&>{50, entry_50}, {934, overlay}}) {
        sample::put_index_entry(f.whole, n, {uint32_t(f.whole.size()), uint32_t(record.size())});
        f.whole.insert(f.whole.end(), record.begin(), record.end());
    }
    return f;
}

struct index_entry {
    uint32_t offset, size;
};

index_entry entry_of(const bytes& archive, int n) {
    const uint8_t* p = archive.data() + INDEX_START + 8 * size_t(n);
    return {uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3],
            uint32_t(p[5]) << 16 | uint32_t(p[6]) << 8 | p[7]};
}

// The lines the rule gives for the archive cut to `length` bytes: an entry whose index
// entry is cut off, whose record starts at or past the end, or which has size 0 after
// such an entry is refused; a record the end cuts is reported and decoded. Portrait
// 1183 reads overlay record 934 the same way, once its own record is read.
std::string expected_lines(const bytes& whole, size_t length) {
    std::string lines;
    const std::string L = std::to_string(length);
    const uint32_t shared = entry_of(whole, 0).offset;
    bool unread = false;
    auto line = [&](int n, const std::string& text) { lines += "tivoka: " + bmp_name(n) + text + "\n"; };
    for (int n = 0; n < 1551; ++n) {
        if (INDEX_START + 8 * size_t(n + 1) > length) {
            line(n, " not written: the archive ends inside its index");
            unread = true;
            continue;
        }
        const index_entry e = entry_of(whole, n);
        if (e.size == 0) {
            if (unread) line(n, " not written: it repeats a record that could not be read");
            continue;
        }
        if (e.offset >= length) {
            line(n, " not written: the archive ends before this entry's record (offset " + std::to_string(e.offset) +
                        ", archive " + L + " bytes)");
            unread = true;
            continue;
        }
        unread = false;
        if (e.offset + e.size > length)
            line(n, ": the archive ends inside its record (" + std::to_string(length - e.offset) + " of " +
                        std::to_string(e.size) + " bytes)");
        if (e.offset == shared) line(n, " not written: image does not fit the pixel buffer");
        if (n != 1183) continue;
        if (INDEX_START + 8 * 935 > length) {
            line(n, " not written: the archive ends inside its index, before the entry of overlay record 934");
            continue;
        }
        const index_entry o = entry_of(whole, 934);
        if (o.offset >= length)
            line(n, " not written: the archive ends before its overlay record, entry 934 (offset " +
                        std::to_string(o.offset) + ", archive " + L + " bytes)");
        else if (o.offset + o.size > length)
            line(n, ": the archive ends inside its overlay record, entry 934 (" + std::to_string(length - o.offset) +
                        " of " + std::to_string(o.size) + " bytes)");
    }
    return lines;
}

struct outcome {
    run_result result;
    std::map<std::string, bytes> files;
};

outcome run_on(const bytes& archive) {
    tool_run t;
    t.put_archive(archive);
    outcome out{t.run({"D"}), {}};
    for (const auto& name : t.output_files()) out.files[name] = t.output(name);
    return out;
}

TEST(DamagedArchives, CutShort) {
    const fixture f = make_fixture();
    const outcome undamaged = run_on(f.whole);
    ASSERT_EQ(undamaged.result.status, 0);
    ASSERT_EQ(entry_lines(undamaged.result.err), collapsed(expected_lines(f.whole, f.whole.size())));
    ASSERT_TRUE(same_file(undamaged.files.at(bmp_name(51)), undamaged.files.at(bmp_name(50))));

    const index_entry e2 = entry_of(f.whole, 2), e57 = entry_of(f.whole, 57), e934 = entry_of(f.whole, 934);
    // Entry 57 with entry 2's palette behind its own sixteen colours, as when entry 50
    // is not decoded.
    words palette_57 = PALETTE_A;
    std::copy(SHORT_PALETTE.begin(), SHORT_PALETTE.end(), palette_57.begin());
    const picture entry_57_without_50 = indexed_picture(4, 4, palette_57, asymmetric(4, 4, 256));
    // Entry 2 cut five pixels short: the rest of the record buffer is still zero.
    bytes cut_pixels = asymmetric(5, 3, 256);
    std::fill(cut_pixels.begin() + 10, cut_pixels.end(), 0);
    const picture entry_2_cut = indexed_picture(5, 3, PALETTE_A, cut_pixels);

    // Each file the run writes: as in the undamaged run, or the picture given.
    using expected_files = std::map<int, std::optional<picture>>;
    auto as_undamaged = [](std::initializer_list<int> entries) {
        expected_files files;
        for (int n : entries) files[n] = std::nullopt;
        return files;
    };
    expected_files all = {};
    for (const auto& [name, content] : undamaged.files) all[std::stoi(name.substr(5, 3), nullptr, 16)] = std::nullopt;
    expected_files tail_cut = as_undamaged({2, 3, 48, 56, 152, 153, 700});
    tail_cut[57] = entry_57_without_50;

    struct {
        const char* what;
        size_t length;
        expected_files files;
    } cases[] = {
        {"inside the header", 60, {}},
        {"inside the index", INDEX_START + 8 * 900 + 3, {}},
        {"before the first record", RECORDS_START, {}},
        {"inside entry 2's pixels", e2.offset + e2.size - 5, {{2, entry_2_cut}, {3, entry_2_cut}}},
        {"between entries 56 and 57", e57.offset, as_undamaged({2, 3, 48, 56})},
        {"before the records at the end", f.tail, tail_cut},
        {"inside the second frame of overlay part 2", e934.offset + e934.size - 3, all},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const outcome out = run_on(bytes(f.whole.begin(), f.whole.begin() + long(c.length)));
        EXPECT_EQ(out.result.out, full_countdown());
        const std::string lines = expected_lines(f.whole, c.length);
        EXPECT_EQ(entry_lines(out.result.err), collapsed(lines));
        EXPECT_EQ(out.result.status, c.length <= f.tail ? 1 : 0);
        std::vector<std::string> written, wanted;
        for (const auto& [name, content] : out.files) written.push_back(name);
        for (const auto& [n, shown] : c.files) wanted.push_back(bmp_name(n));
        EXPECT_EQ(written, wanted);
        for (const auto& [n, shown] : c.files) {
            SCOPED_TRACE(n);
            const std::string name = bmp_name(n);
            if (!out.files.count(name)) continue;
            if (shown)
                EXPECT_TRUE(indexed_bmp_matches(out.files.at(name), 256, *shown));
            else
                EXPECT_TRUE(same_file(out.files.at(name), undamaged.files.at(name)));
        }
    }
}

}  // namespace

// Damaged archives: truncated at every kind of place, header bytes set to 0x00 and 0xFF,
// sizes and offsets far past the end, dimensions of 65,535. The tool's own code runs
// in this process through the fuzz harness. Every run must end without a fatal error,
// and every file it writes must be a BMP named as the tool names them, no larger than
// its header says, that two independent readers decode alike.
#include <cctype>
#include <filesystem>
#include <unordered_set>

#include <gtest/gtest.h>

#include "archive_builder.h"
#include "bitmap_check.h"
#include "harness.h"
#include "pictures.h"

namespace fs = std::filesystem;
using namespace sample;

namespace {

// CGKWZ, three upper-case hexadecimal digits, .BMP.
bool named_as_the_tool_names(const std::string& name) {
    if (name.size() != 12 || name.compare(0, 5, "CGKWZ") != 0 || name.compare(8, 4, ".BMP") != 0) return false;
    for (size_t i = 5; i < 8; ++i)
        if (!std::isdigit(static_cast<unsigned char>(name[i])) && !(name[i] >= 'A' && name[i] <= 'F')) return false;
    return true;
}

constexpr size_t INDEX_START = 112;
constexpr size_t RECORDS_START = 112 + 1551 * 8;

class Damage : public ::testing::Test {
protected:
    void TearDown() override { fs::remove_all(scratch); }

    // Runs the whole pass on `bytes`, then checks and removes every file it wrote.
    ::testing::AssertionResult survives(const bytes& archive_bytes) {
        harness::outcome result = harness::run_archive(archive_bytes.data(), archive_bytes.size(), scratch);
        if (!result.opened || result.pass == pass_result::failed)
            return ::testing::AssertionFailure() << "the pass failed, with status " << result.exit_status;
        for (const auto& entry : fs::directory_iterator(scratch + "/out")) {
            std::string file_name = entry.path().filename().string();
            if (!named_as_the_tool_names(file_name)) return ::testing::AssertionFailure() << "wrote " << file_name;
            bytes file = e2e::read_file(entry.path().string());
            fs::remove(entry.path());
            if (file.size() < 54 || file.size() > (1u << 20))
                return ::testing::AssertionFailure() << file_name << " has " << file.size() << " bytes";
            if (e2e::u32le(file, 2) != file.size())
                return ::testing::AssertionFailure() << file_name << ": size field " << e2e::u32le(file, 2)
                                                     << ", file " << file.size();
            uint32_t width = e2e::u32le(file, 18), height = e2e::u32le(file, 22);
            if (width == 0 || height == 0) continue;  // a valid BMP, but stb_image refuses empty pictures
            // A damaged archive repeats the same picture under many entry numbers.
            if (!verified.insert(std::string(file.begin(), file.end())).second) continue;
            ::testing::AssertionResult decoded = ::testing::AssertionSuccess();
            {
                ::testing::ScopedTrace trace(__FILE__, __LINE__, file_name);
                e2e::picture p = e2e::decode_bmp(file), strict = e2e::decode_bmp_strictly(file);
                if (uint32_t(p.width) != width || uint32_t(p.height) != height)
                    decoded = ::testing::AssertionFailure() << file_name << " decodes as " << p.width << "x" << p.height;
                else if (!e2e::same_picture(strict, p))
                    decoded = ::testing::AssertionFailure() << file_name << ": the two readers disagree";
            }
            if (!decoded) return decoded;
        }
        return ::testing::AssertionSuccess();
    }

    std::string scratch = harness::make_scratch();
    std::unordered_set<std::string> verified;  // files already decoded
};

const int USED_ENTRIES[] = {0, 2, 48, 56, 934, 1183};

// Every kind of record, small. All other entries share entry 0's record, which gives
// no file: the archive stays small, the runs quick, and a record cut short is decoded
// again only by its own entry (and by the entries after a cut in the index).
archive small_archive() {
    archive a;
    for (auto& record : a.records) record.clear();
    a.records[0] = archive::too_large_for_anything();
    a.records[2] = standard_record(5, 3, 8, ramp_palette(1), gradient(5, 3, 200));
    a.records[48] = standard_record(7, 4, 4, sixteen_colours(2), pack_nibbles(stripes(7, 4, 2, 16)));
    a.records[56] = direct_record(3, 2, colour_gradient(3, 2));
    part p1{2, 3, 4, 3}, p2{5, 2, 3, 2};
    a.records[934] = overlay_record(2, bytes(2 * 4 * 3, 5), bytes(3 * 2, 6));
    a.records[1183] = portrait_record(12, 9, p1, p2, 0xFE, ramp_palette(3), gradient(12, 9, 150));
    a.share_record_of(0);
    return a;
}

TEST_F(Damage, TruncatedAnywhere) {
    const bytes whole = small_archive().build();
    std::vector<size_t> cuts;
    // Every point in the header and in the records; in the index, every point of the
    // entries that hold records and every 16th elsewhere.
    for (size_t cut = 0; cut <= whole.size(); ++cut) {
        bool in_index = cut > INDEX_START && cut < RECORDS_START;
        int entry = int((cut - INDEX_START) / 8);
        bool used = std::find(std::begin(USED_ENTRIES), std::end(USED_ENTRIES), entry) != std::end(USED_ENTRIES);
        if (!in_index || used || cut % 16 == 0) cuts.push_back(cut);
    }
    for (size_t cut : cuts) {
        bytes damaged(whole.begin(), whole.begin() + long(cut));
        ASSERT_TRUE(survives(damaged)) << "cut at " << cut;
    }
}

TEST_F(Damage, HeaderBytesSetToZeroAndFF) {
    archive a = small_archive();
    a.records[152] = screen_record(sixteen_colours(5), pack_nibbles(stripes(320, 240, 20, 16)));
    a.records[700] = sheet_record({250, 100, 45, 5}, {16, 24, 10, 10}, gradient(288, 144, 200), bytes(4 * 45 * 5, 3),
                                  bytes(4 * 10 * 10, 4), ramp_palette(7));
    const std::pair<int, size_t> headers[] = {{2, 8}, {48, 8}, {56, 8}, {152, 8}, {700, 8}, {934, 8}, {1183, 16}};
    for (const auto& [n, length] : headers)
        for (size_t i = 0; i < length; ++i)
            for (uint8_t value : {0x00, 0xFF}) {
                archive damaged = a;
                damaged.records[n][i] = value;
                ASSERT_TRUE(survives(damaged.build())) << "entry " << n << " byte " << i << " = " << int(value);
            }
}

TEST_F(Damage, OffsetsAndSizesFarPastTheEnd) {
    archive a = small_archive();
    const uint32_t file_size = uint32_t(a.build().size());
    for (int n : USED_ENTRIES)
        for (uint32_t offset : {0xFFFFFFFFu, 0x80000000u, 0x7FFFFFFFu, file_size, file_size - 1, 0u})
            for (uint32_t size : {0xFFFFFFu, 0x28D00u, 0x28D01u, 0x28CF0u, 1u}) {
                archive damaged = a;
                damaged.forced[n] = {offset, size, 0xFF};
                ASSERT_TRUE(survives(damaged.build())) << "entry " << n << " at " << offset << " size " << size;
            }
}

TEST_F(Damage, DimensionsOf65535) {
    const std::pair<uint32_t, uint32_t> sizes[] = {{65535, 1}, {1, 65535}, {65535, 65535}, {65535, 2}, {2, 65535}};
    for (const auto& [w, h] : sizes) {
        archive a = small_archive();
        for (uint32_t depth : {4u, 8u, 24u}) {
            int n = depth == 4 ? 48 : depth == 8 ? 2 : 56;
            a.records[n] = standard_record(w, h, depth, {}, bytes(70000, 9));
        }
        a.records[1183] = portrait_record(w, h, {255, 255, 255, 255}, {0, 0, 255, 255}, 0x80, {}, bytes(70000, 9));
        a.records[934] = overlay_record(255, bytes(70000, 1), {});
        ASSERT_TRUE(survives(a.build())) << w << "x" << h;
    }
}

}  // namespace

// Writes a synthetic CG.KWZ holding every kind of record the tool decodes: 8-bit,
// 4-bit and direct-colour images, raw screens, sheet composites and portraits with
// their overlay records. Every picture carries its entry code as a label.
//
//   make_sample_archive OUTPUT            a small archive for the demo
//   make_sample_archive --full OUTPUT     records of the real sizes, about 200 MB
//   ... --random                          the full archive with its pictures as noise
//   ... --many-frames                     every portrait with 254 other frames
//   ... --listing FILE                    also what each entry holds, as the tool's
//                                         listing (--list) shows it
// The options stand anywhere, before OUTPUT or after it.
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "archive_builder.h"
#include "overlay_records.h"
#include "pictures.h"

using namespace sample;

namespace {


bytes eight_bit(int n, uint32_t width, uint32_t height) {
    bytes pixels = gradient(width, height, 200);
    draw_label(pixels, width, height, 4, 4, entry_code(n), width >= 96 ? 3 : 1, 255);
    return standard_record(width, height, 8, ramp_palette(unsigned(n)), pixels);
}

bytes four_bit(int n, uint32_t width, uint32_t height) {
    bytes indices = stripes(width, height, 6, 15);
    draw_label(indices, width, height, 4, 4, entry_code(n), width >= 96 ? 3 : 1, 15);
    return standard_record(width, height, 4, sixteen_colours(unsigned(n)), pack_nibbles(indices));
}

bytes direct(int n, uint32_t width, uint32_t height) {
    words pixels = colour_gradient(width, height);
    draw_label(pixels, width, height, 4, 4, entry_code(n), width >= 96 ? 3 : 1, colour(31, 31, 31));
    return direct_record(width, height, pixels);
}

bytes screen(int n) {
    bytes indices = stripes(320, 240, 20, 16);
    draw_label(indices, 320, 240, 16, 16, entry_code(n), 8, 15);
    words palette = sixteen_colours(unsigned(n));
    palette[2] = colour(1, 2, 3);  // never 4, 8 or 24, which would read as a standard header
    return screen_record(palette, pack_nibbles(indices));
}

// A frame: a filled box with a transparent border and the frame number in it.
bytes frame(uint8_t w, uint8_t h, uint8_t fill, int number) {
    bytes out(size_t(w) * h, 0);
    for (uint32_t y = 1; y + 1 < h; ++y)
        for (uint32_t x = 1; x + 1 < w; ++x) out[y * w + x] = fill;
    draw_label(out, w, h, 2, 2, entry_code(number).substr(2), 1, uint8_t(fill ^ 0x80));
    return out;
}

bytes frames(uint8_t w, uint8_t h, uint8_t fill, int count) {
    bytes out;
    for (int i = 0; i < count; ++i) {
        bytes one = frame(w, h, uint8_t(fill + i), i);
        out.insert(out.end(), one.begin(), one.end());
    }
    return out;
}

bytes sheet(int n, uint32_t rows, int count) {
    bytes base = gradient(288, rows, 200);
    draw_label(base, 288, rows, 8, 8, entry_code(n), 6, 255);
    part part1{120, 20, 64, 40}, part2{150, 50, 48, 48};
    return sheet_record(part1, part2, base, frames(part1.w, part1.h, 210, count),
                        frames(part2.w, part2.h, 230, count), ramp_palette(unsigned(n)));
}

constexpr part PORTRAIT_PART1{16, 24, 40, 12};
constexpr part PORTRAIT_PART2{24, 48, 24, 10};

bytes portrait(int n, uint32_t width, uint32_t height) {
    bytes base = gradient(width, height, 180);
    draw_label(base, width, height, 2, height - 12, entry_code(n), 2, 255);
    words palette = ramp_palette(unsigned(n));
    palette.resize(240);  // the last sixteen entries stay as earlier records left them
    uint8_t shift = n % 3 == 0 ? 0xFE : 0x00;
    return portrait_record(width, height, PORTRAIT_PART1, PORTRAIT_PART2, shift, palette, base);
}

bytes overlay(int count) {
    return overlay_record(uint8_t(count), frames(PORTRAIT_PART1.w, PORTRAIT_PART1.h, 190, count),
                          frames(PORTRAIT_PART2.w, PORTRAIT_PART2.h, 200, count));
}

}  // namespace

// What the generator put into each entry, as the tool's listing names it.
struct put {
    const char* kind = "none";
    uint32_t width = 0, height = 0;
};

// The listing of the archive, as the generator knows it: a header line, then for each
// entry its number, its file (or "-"), kind, width and height, and where its record is.
bool write_listing(const std::string& path, const archive& a, const std::vector<put>& entries) {
    std::string text = "entry\tfile\tkind\twidth\theight\toffset\tsize\tnote\n";
    for (int n = 0; n < ENTRIES; ++n) {
        const put& p = entries[size_t(n)];
        const index_entry where = a.location_of(n);
        const bool none = std::strcmp(p.kind, "none") == 0;
        text += std::to_string(n) + "\t" + (none ? "-" : "CGKWZ" + entry_code(n) + ".BMP") + "\t" + p.kind + "\t" +
                (none ? "-\t-" : std::to_string(p.width) + "\t" + std::to_string(p.height)) + "\t" +
                std::to_string(where.offset) + "\t" + std::to_string(where.size) + "\t\n";
    }
    return write_file(path, bytes(text.begin(), text.end()));
}

int main(int argc, char** argv) {
    const char* usage = "usage: make_sample_archive [--full] [--random] [--many-frames] [--listing FILE] OUTPUT\n";
    bool full = false, random = false, many_frames = false, bad = false;
    const char *listing = nullptr, *output = nullptr;
    // The options stand anywhere, before the output or after it.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
            std::fputs(usage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--full") == 0) full = true;
        else if (std::strcmp(argv[i], "--random") == 0) full = random = true;
        else if (std::strcmp(argv[i], "--many-frames") == 0) many_frames = true;
        else if (std::strcmp(argv[i], "--listing") == 0 && i + 1 < argc) listing = argv[++i];
        // A name that begins with '-' is an option mistyped, never a file to write.
        else if (argv[i][0] == '-' || output) bad = true;
        else output = argv[i];
    }
    if (bad || !output) {
        std::fputs(usage, stderr);
        return 2;
    }
    if (many_frames) {
        if (write_file(output, many_frames_archive().build())) return 0;
        std::fprintf(stderr, "make_sample_archive: cannot write %s\n", output);
        return 1;
    }
    archive a;
    const std::vector<int> listed = overlay_records();
    const std::set<int> overlays(listed.begin(), listed.end());

    std::vector<put> entries(ENTRIES);
    for (int n = 0; n < ENTRIES; ++n) {
        bytes& record = a.records[n];
        put& p = entries[size_t(n)];
        const uint32_t portrait_width = full ? 200 : 72, portrait_height = full ? 240 : 80;
        if (n >= 152 && n <= 155) record = screen(n), p = {"screen", 320, 240};
        else if (n >= 692 && n <= 700) record = sheet(n, 144, 4), p = {"sheet", 288, 144};
        else if (n >= 919 && n <= 926) record = sheet(n, 512, 3), p = {"sheet", 288, 512};
        else if (n >= 927 && n <= 933) record = sheet(n, 144, 3), p = {"sheet", 288, 144};
        else if (overlays.count(n)) record = overlay(2);
        else if (n >= FIRST_PORTRAIT && n < FIRST_PORTRAIT + PORTRAITS)
            record = portrait(n, portrait_width, portrait_height), p = {"portrait", portrait_width, portrait_height};
        else if (full && n % 4 == 1) record = direct(n, 320, 240), p = {"direct", 320, 240};
        else if (full && n % 11 == 0) record = four_bit(n, 320, 240), p = {"4-bit", 320, 240};
        else if (full) record = eight_bit(n, 400, 400), p = {"8-bit", 400, 400};
        else if (n <= 3) record = eight_bit(n, 97 + n, 61), p = {"8-bit", uint32_t(97 + n), 61};
        else if (n >= 48 && n <= 51) record = four_bit(n, 96 + (n - 48), 64), p = {"4-bit", uint32_t(96 + n - 48), 64};
        else if (n >= 56 && n <= 59) record = direct(n, 99 + n - 56, 50), p = {"direct", uint32_t(99 + n - 56), 50};
    }
    // The worst case for compression: the standard records' pixels as noise.
    if (random) {
        uint64_t state = 0x9E3779B97F4A7C15ull;
        for (int n = 0; n < ENTRIES; ++n) {
            const put& p = entries[size_t(n)];
            bytes& record = a.records[n];
            const bool standard = std::strcmp(p.kind, "8-bit") == 0 || std::strcmp(p.kind, "4-bit") == 0 ||
                                  std::strcmp(p.kind, "direct") == 0;
            if (!standard || record.size() < 8) continue;
            const size_t palette = std::strcmp(p.kind, "direct") == 0 ? 0 : 2 * (size_t(record[6]) << 8 | record[7]);
            for (size_t i = 8 + palette; i < record.size(); ++i) {
                state ^= state << 13, state ^= state >> 7, state ^= state << 17;
                record[i] = uint8_t(state >> 24);
            }
        }
    }
    if (!write_file(output, a.build())) {
        std::fprintf(stderr, "make_sample_archive: cannot write %s\n", output);
        return 1;
    }
    if (listing && !write_listing(listing, a, entries)) {
        std::fprintf(stderr, "make_sample_archive: cannot write %s\n", listing);
        return 1;
    }
    return 0;
}

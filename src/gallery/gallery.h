// The gallery (--gallery): index.html in the output directory and, for a run of more
// pictures than a page holds, index-2.html and on; with the palettes of its palette
// pictures in index-palettes.js beside them. Built after the pass from what the run
// recorded.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "bitmap/output_name.h"
#include "entry_kind.h"
#include "picture.h"

// A page holds the pictures of whole entries, at most this many (an entry's own picture,
// its frames and its animation are at most 257): about 30,000 elements.
constexpr size_t PICTURES_A_PAGE = 2000;
constexpr uint32_t NO_PALETTE = UINT32_MAX;

struct gallery_picture {
    uint16_t entry;
    uint8_t frame;  // 0: the entry's own picture
    entry_kind kind;
    uint32_t width, height;
    bool written;   // false for a picture that has no file
    uint32_t animation_frames;  // the entry's animation (--animate): its frames; 0 for a picture
    uint32_t palette = NO_PALETTE;  // which of the recorded palettes it shows, for a palette picture
};

// A file of the gallery: its name in the output directory, and its bytes.
struct gallery_file {
    std::string name;
    std::string content;
};

// The gallery's own files beside the pictures, which tivoka-pack passes over.
bool is_gallery_file_name(const std::string& name);

class gallery {
public:
    // Makes room for a picture of each of `entries` entries, so that recording one seldom
    // allocates (without memory, the reservation fails as any allocation before the pass
    // does); frames and animations take more as they come.
    void reserve(int entries);
    // A picture written (or not, for one without pixels), with the palette of `image`
    // when it has one.
    void record(gallery_picture p, const picture& image);
    // Entry n's picture is written, but `reason` is said of it (a record cut short).
    void problem(int n, const std::string& reason);
    // Entries `first` to `last` gave no file, for `reason`, said of them together.
    void not_written(int first, int last, const std::string& reason);
    // The pages and the palettes, whole, for an archive of `entries` entries.
    std::vector<gallery_file> files(const output_naming& naming, int entries) const;

private:
    struct said {
        uint16_t first, last;
        std::string reason;
    };
    std::vector<gallery_picture> pictures_;
    std::vector<said> problems_;
    std::vector<said> missing_;
    // Each palette once, as its colour words; most frames and many entries share one.
    std::vector<std::string> palettes_;
    std::unordered_map<std::string, uint32_t> palette_numbers_;

    friend class gallery_pages;
};

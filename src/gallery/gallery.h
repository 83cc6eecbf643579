// The gallery (--gallery): index.html in the output directory, one page showing every
// picture the run wrote, built after the pass from what the run recorded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bitmap/output_name.h"
#include "entry_kind.h"

struct gallery_picture {
    uint16_t entry;
    uint8_t frame;  // 0: the entry's own picture
    entry_kind kind;
    uint32_t width, height;
    bool written;   // false for a picture that has no file
    uint32_t animation_frames;  // the entry's animation (--animate): its frames; 0 for a picture
};

class gallery {
public:
    // Makes room for a picture of each of `entries` entries, so that recording one seldom
    // allocates (without memory, the reservation fails as any allocation before the pass
    // does); frames and animations take more as they come.
    void reserve(int entries);
    void record(const gallery_picture& p);
    // Entry n's picture is written, but `reason` is said of it (a record cut short).
    void problem(int n, const std::string& reason);
    // Entries `first` to `last` gave no file, for `reason`, said of them together.
    void not_written(int first, int last, const std::string& reason);
    // The page, whole, for an archive of `entries` entries.
    std::string page(const output_naming& naming, int entries) const;

private:
    struct said {
        uint16_t first, last;
        std::string reason;
    };
    void append_problems(std::string& page, const output_naming& naming, std::string& file) const;
    void append_not_written(std::string& page, const output_naming& naming, std::string& file,
                            const std::vector<bool>& shown) const;
    std::vector<gallery_picture> pictures_;
    std::vector<said> problems_;
    std::vector<said> missing_;
};

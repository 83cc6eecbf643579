// The gallery (--gallery): index.html in the output directory, one page showing every
// picture the run wrote, built after the pass from what the run recorded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bitmap/output_name.h"
#include "entry_kind.h"

struct shown_picture {
    uint16_t entry;
    uint8_t frame;  // 0: the entry's own picture
    entry_kind kind;
    uint32_t width, height;
    bool written;   // false for a picture that has no file
};

class gallery {
public:
    // Makes room for every picture of the pass, so that recording one never allocates
    // (without memory, the reservation fails as any allocation before the pass does).
    void reserve();
    void record(const shown_picture& p);
    // The page, whole.
    std::string page(const output_naming& naming) const;

private:
    std::vector<shown_picture> pictures_;
};

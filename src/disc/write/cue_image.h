// A new disc image as a CUE sheet and its BIN files: which bytes of the original's files
// go into each new file, where the new data track goes, and the sheet that describes
// them. A CUE original keeps its sheet, each FILE line naming the new file and the
// tracks after the data track in its file moved on by as many frames as it grew; any
// other original (an ISO or BIN image, MDS, CCD, NRG) gets a sheet of its tracks, in one
// BIN when their sectors are all of one size, else in a BIN for each. Sectors that carry
// 96 bytes of subchannel after them (an MDF's) are written without it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "byte_source.h"
#include "disc/write/image_plan.h"
#include "disc/read/sectors.h"
#include "platform/output_file.h"

// A run of a new file: bytes [from, to) of the original's file `file`, each frame of
// `in_frame` bytes cut to its first `out_frame`; or the new data track.
struct file_piece {
    bool data_track = false;
    size_t file = 0;
    uint64_t from = 0, to = 0;
    uint32_t in_frame = 0, out_frame = 0;
};

struct cue_image_file {
    std::string path;  // beside the sheet
    std::vector<file_piece> pieces;
};

struct cue_image {
    std::string sheet;  // its text
    std::vector<cue_image_file> files;
    uint32_t data_frame = SECTOR;          // the new data track's bytes a sector
    std::vector<std::string> left_out;     // the original's files of subchannel data not carried over
};

// The layout of the new image whose sheet is `output` (NEW.cue), the data track as
// `plan` makes it. False, with `reason`, when the original's files cannot be measured or
// its sheet read.
bool lay_out_cue_image(const disc_track& track, const image_plan& plan, const std::string& output, cue_image& image,
                       std::string& reason);

// One new file, written piece by piece: the data track by `data` (a track_writer), the
// rest copied from the original's files.
class cue_file_content final : public file_content {
public:
    cue_file_content(const disc_track& track, const cue_image_file& file, file_content& data)
        : track_(track), file_(file), data_(data) {}
    bool write(file_sink& sink) override;
    // The original's file that could not be read, when it was one rather than the data.
    const std::string& unreadable() const { return unreadable_; }

private:
    const disc_track& track_;
    const cue_image_file& file_;
    file_content& data_;
    std::string unreadable_;
};

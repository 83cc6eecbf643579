// A disc's data track as it lies in an image file or on a drive, and the file of its
// ISO 9660 file system that holds the archive, read sector by sector.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "byte_source.h"
#include "platform/input_file.h"
#include "zeroed_buffer.h"

constexpr uint32_t SECTOR = 2048;  // the data of one sector
constexpr uint32_t RAW_FRAME = 2352;
constexpr uint32_t LARGEST_FRAME = 2448;  // a raw frame and 96 bytes of subchannel

// Whether the layout's frames are of a size the reader takes, with the data inside them.
inline bool frames_readable(uint32_t frame, uint32_t data_offset) {
    return (frame == SECTOR || frame == 2336 || frame == RAW_FRAME || frame == LARGEST_FRAME) &&
           data_offset <= frame - SECTOR;
}

// Where sector s's 2,048 bytes of data lie in the image file: at byte
// start + s x frame + data_offset. An ISO image or a drive: frames of 2,048 bytes; a
// raw image: 2,352-byte frames (sync, header, for MODE2 a subheader, the data, error
// codes), 2,448 with the subchannel after each, or 2,336 for MODE2 without sync and
// header.
// A track of a later session holds sectors from first_sector on, the number the disc
// gives its first sector: sector s lies at start + (s - first_sector) x frame.
struct disc_layout {
    uint64_t start = 0;
    uint32_t frame = SECTOR;
    uint32_t data_offset = 0;
    uint64_t first_sector = 0;
    // The track's sectors where its descriptor says where it ends (a sheet's next track
    // in the same file); 0 when it runs to the end of the file.
    uint64_t track_sectors = 0;
};

// A track of the disc as its image lays it out, for a new image made from it: where it
// lies in which file, in sectors of how many bytes.
struct medium_track {
    unsigned number = 1;
    bool audio = false;
    uint32_t frame = SECTOR;  // bytes a sector in its file: 2048, 2336, 2352 or 2448
    size_t file = 0;          // in disc_track::track_files
    uint64_t start = 0;       // its first sector's byte in the file (INDEX 01)
    uint64_t pregap = 0;      // the bytes before it in the file that are its pregap (INDEX 00)
    uint64_t end = 0;         // where it ends in the file, when its table says (else at the next)
    unsigned session = 1;
};

// What the medium is: an image on its own (ISO, a raw BIN) or a drive, or a descriptor
// and what it names.
enum class medium_kind { image, cue, mds, ccd, nrg };

struct disc_track {
    input_file image;
    disc_layout layout;
    zeroed_buffer frames;  // a run of raw frames, read at once
    // Every file the medium is made of: the path named, and each file its descriptor
    // names or implies (the image among them).
    std::vector<std::string> files;
    // The disc's tracks, in order, and the files that hold them; the data track read is
    // the first of them in its session.
    medium_kind kind = medium_kind::image;
    std::vector<std::string> track_files;
    std::vector<medium_track> tracks;
    size_t data_track = 0;
    unsigned sessions = 1;
};

// The disc's sectors the image holds whole: up to this number, not including it.
uint64_t sectors_held(const disc_track& track);

// Reads `count` sectors from `first` into `out` (count x 2,048 bytes). False when one
// cannot be read (the image ends, or the system reports an error), with `*bad` the
// first sector that could not be read.
bool read_disc_sectors(disc_track& track, uint64_t first, uint32_t count, uint8_t* out, uint64_t* bad);

// A file of the disc: its extents in order (ISO 9660 may record a file in several).
constexpr int MAX_EXTENTS = 16;
struct disc_extent {
    uint32_t first_sector;
    uint32_t size;
};

// The archive inside a disc image or on a CD drive. Reads end at the file's size, as
// reads of a file end at its end, or where an image cut short ends before it.
class disc_file_source final : public byte_source {
public:
    disc_file_source() = default;
    disc_file_source(const disc_file_source&) = delete;
    disc_file_source& operator=(const disc_file_source&) = delete;
    ~disc_file_source() { close(); }

    disc_track track;
    disc_extent extents[MAX_EXTENTS] = {};
    int extent_count = 0;

    // Makes the file the one with these extents, named `name`. Where the image ends
    // before the last of them, present() is the bytes of the file before that point.
    void take(const disc_extent* file_extents, int count, const std::string& name);
    // The last sector of the file as its extents give it.
    uint64_t last_sector() const;
    void close();
    int64_t read(uint64_t offset, uint8_t* out, uint32_t length) override;
};

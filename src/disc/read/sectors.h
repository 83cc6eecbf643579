// A disc's data track as it lies in an image file or on a drive, and the file of its
// ISO 9660 file system that holds the archive, read sector by sector.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "byte_source.h"
#include "disc/cd_sector.h"
#include "disc/read/medium_file.h"
#include "zeroed_buffer.h"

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
    // A sheet's lines: INDEX 00's byte in the file as the sheet gives it (whether or not
    // it comes before INDEX 01), and the lines of both, for the messages.
    bool has_pregap_index = false;
    uint64_t pregap_index = 0;
    unsigned index_line = 0, pregap_line = 0;
};

// What the medium is: an image on its own (ISO, a raw BIN) or a drive, or a descriptor
// and what it names.
enum class medium_kind { image, cue, mds, ccd, nrg, chd };

// A disc as its image or descriptor describes it, the one description every image
// reader fills: the file that holds the data track read and where that track lies in
// it, every file the medium is made of, and the disc's tracks in order with the files
// that hold them.
struct disc_description {
    medium_kind kind = medium_kind::image;
    std::string image;  // the file that holds the data track read
    disc_layout layout;
    // Every file the medium is made of: the path named, and each file its descriptor
    // names or implies (the image among them).
    std::vector<std::string> files;
    // The data track read is the first of the tracks in its session.
    std::vector<std::string> track_files;
    std::vector<medium_track> tracks;
    size_t data_track = 0;
    unsigned sessions = 1;
};

// The data track open for reading.
struct disc_track : disc_description {
    medium_file image_file;
    zeroed_buffer frames;  // a run of raw frames, read at once
};

// The disc's sectors the image holds whole: up to this number, not including it.
uint64_t sectors_held(const disc_track& track);

// Reads `count` sectors from `first` into `out` (count x 2,048 bytes). False when one
// cannot be read (the image ends, or the system reports an error), with `*bad` the
// first sector that could not be read.
bool read_disc_sectors(disc_track& track, uint64_t first, uint32_t count, uint8_t* out, uint64_t* bad);
// Reads the whole frames of `count` sectors of the track from `first` (a number within
// the track, from 0) into `out` (count x the layout's frame), as the image holds them.
// False, with `*bad` as above and `*error` (when given) the system's error or
// DAMAGED_DATA_ERROR, or 0 where the image ends.
bool read_track_frames(disc_track& track, uint64_t first, uint64_t count, uint8_t* out, uint64_t* bad,
                       unsigned long* error = nullptr);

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

// The archive inside a disc image or on a CD drive, read with positional reads of the
// image file or the device itself. No library parses the image: the tool reads only
// what it has recognised, by its content, not its name:
//   - an ISO 9660 image, or a drive's device: 2,048-byte sectors, the volume descriptor
//     at sector 16;
//   - a raw image of 2,352-byte sectors (a .bin on its own), MODE1 or MODE2, known by
//     the sync pattern and the volume descriptor of its sector 16;
//   - a CUE sheet, read for the image its first track lies in (cue_sheet.cpp).
// NRG images and cdrdao TOC files are recognised and refused with a reason. Every file
// opened is checked to be a regular file or a block device first, without blocking.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/archive_reader.h"
#include "platform/disc_image.h"
#include "platform/platform.h"

namespace {

constexpr uint32_t RAW_FRAME = 2352;
constexpr uint32_t CHUNK_FRAMES = 64;
constexpr uint64_t DESCRIPTOR_SECTOR = 16;

disc_archive the_disc;
uint8_t chunk[CHUNK_FRAMES * RAW_FRAME];

// Up to `length` bytes at `offset`; fewer at the end of the file. -1 on a read error.
int64_t read_at(int fd, uint64_t offset, uint8_t* out, uint64_t length) {
    uint64_t done = 0;
    while (done < length) {
        const ssize_t got = pread(fd, out + done, size_t(length - done), off_t(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return -1;
        if (got == 0) break;
        done += uint64_t(got);
    }
    return int64_t(done);
}

// Whether the bytes at `offset` begin with `text`.
bool holds_at(int fd, uint64_t offset, const char* text) {
    uint8_t bytes[16];
    const size_t length = std::strlen(text);
    return read_at(fd, offset, bytes, length) == int64_t(length) && std::memcmp(bytes, text, length) == 0;
}

// A volume descriptor ("CD001" after its type byte) in sector 16 of the layout.
bool has_volume_descriptor(int fd, const disc_layout& layout) {
    return holds_at(fd, layout.start + DESCRIPTOR_SECTOR * layout.frame + layout.data_offset + 1, "CD001");
}

const uint8_t SYNC[12] = {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};

// Where a raw frame's data begins, by the mode in its header: after the sync pattern
// and the header (MODE1), and the subheader (MODE2). False when sector 16 of the layout
// is no raw data sector.
bool raw_data_offset(int fd, disc_layout& layout) {
    uint8_t head[16];
    const uint64_t at = layout.start + DESCRIPTOR_SECTOR * RAW_FRAME;
    if (read_at(fd, at, head, sizeof head) != int64_t(sizeof head)) return false;
    if (std::memcmp(head, SYNC, sizeof SYNC) != 0 || (head[15] != 1 && head[15] != 2)) return false;
    layout.data_offset = head[15] == 1 ? 16 : 24;
    return true;
}

// The layout of an image that holds its sectors by itself: an ISO image or a drive,
// or a raw image whose sector 16 is a MODE1 or MODE2 data sector.
bool sector_layout(int fd, disc_layout& layout) {
    layout = disc_layout();
    if (has_volume_descriptor(fd, layout)) return true;
    layout.frame = RAW_FRAME;
    return raw_data_offset(fd, layout) && has_volume_descriptor(fd, layout);
}

// Formats the tool refuses, known by their own marks: an NRG image ends in "NER5" and
// a 64-bit offset, or "NERO" and a 32-bit one; a cdrdao TOC file is text that names its
// image in a DATAFILE or FILE line.
const char* refused_format(int fd, uint64_t length) {
    if ((length >= 12 && holds_at(fd, length - 12, "NER5")) || (length >= 8 && holds_at(fd, length - 8, "NERO")))
        return "NRG images are not read; convert it to an ISO image or BIN/CUE";
    char text[4096];
    const int64_t got = read_at(fd, 0, reinterpret_cast<uint8_t*>(text), sizeof text - 1);
    if (got <= 0 || std::memchr(text, '\0', size_t(got))) return nullptr;
    text[got] = '\0';
    const char* first = text + std::strspn(text, " \t\r\n");
    for (const char* session : {"CD_ROM_XA", "CD_ROM", "CD_DA", "CD_I"})
        if (std::strncmp(first, session, std::strlen(session)) == 0 && std::strstr(text, "TRACK "))
            return "cdrdao TOC files are not read; name the image file it describes instead";
    return nullptr;
}

void close_disc(disc_archive& disc) {
    if (disc.fd >= 0) close(disc.fd);
    disc = disc_archive();
}

// Opens a file of the medium (the image, or the file a sheet names) when it is a
// regular file or a block device. Otherwise -1, with `reason` set.
int open_medium_file(const std::string& path, uint64_t* length, std::string& reason) {
    int error = 0;
    std::string kind;
    const int fd = open_regular_or_block(path, length, &error, &kind);
    if (fd < 0) reason = kind.empty() ? system_error_text(unsigned(error)) : kind;
    return fd;
}

// Opens the medium and finds its sectors; false, with `reason` set, when it holds none
// that the tool reads.
bool open_medium(const std::string& path, disc_archive& disc, std::string& reason) {
    uint64_t length = 0;
    disc.fd = open_medium_file(path, &length, reason);
    if (disc.fd < 0) return false;
    // A drive without a disc, or an image the system cannot read, says so at once.
    uint8_t probe[1];
    if (read_at(disc.fd, 0, probe, 1) < 0) {
        reason = std::string("cannot be read (") + system_error_text(unsigned(errno)) + ")";
        return false;
    }
    if (sector_layout(disc.fd, disc.layout)) return true;
    if (const char* refused = refused_format(disc.fd, length)) {
        reason = refused;
        return false;
    }
    std::string image;
    if (!read_cue_sheet(disc.fd, path, image, disc.layout, reason)) {
        if (reason.empty()) reason = "no ISO 9660 file system";
        return false;
    }
    close(disc.fd);
    disc.fd = open_medium_file(image, &length, reason);
    if (disc.fd < 0) {
        reason = image + ": " + reason;
        return false;
    }
    // A sheet may call a MODE1 track MODE2 or the other way round: the sector's own
    // header tells.
    if (disc.layout.frame == RAW_FRAME) raw_data_offset(disc.fd, disc.layout);
    if (has_volume_descriptor(disc.fd, disc.layout)) return true;
    reason = image + ": no ISO 9660 file system";
    return false;
}

}  // namespace

namespace {

// Whole sectors of a raw image, in runs of frames through the chunk, each sector's data
// copied out of its frame. A run that cannot be read is read frame by frame, to find the
// first sector that cannot.
bool read_raw_sectors(const disc_archive& disc, uint64_t first, uint64_t count, uint8_t* out, uint64_t* bad) {
    const disc_layout& layout = disc.layout;
    while (count > 0) {
        const uint32_t run = uint32_t(std::min<uint64_t>(count, CHUNK_FRAMES));
        const uint64_t at = layout.start + first * layout.frame;
        const int64_t got = read_at(disc.fd, at, chunk, uint64_t(run) * layout.frame);
        uint32_t whole = got < 0 ? 0 : uint32_t(uint64_t(got) / layout.frame);
        if (got < 0 && run > 1) {
            for (whole = 0; whole < run; ++whole)
                if (read_at(disc.fd, at + uint64_t(whole) * layout.frame, chunk + uint64_t(whole) * layout.frame,
                            layout.frame) != int64_t(layout.frame))
                    break;
        }
        for (uint32_t s = 0; s < whole; ++s)
            std::memcpy(out + uint64_t(s) * SECTOR, chunk + uint64_t(s) * layout.frame + layout.data_offset, SECTOR);
        if (whole < run) {
            *bad = first + whole;
            return false;
        }
        first += run;
        count -= run;
        out += uint64_t(run) * SECTOR;
    }
    return true;
}

// Bytes [skip, skip + length) of the data that starts at `sector`, read byte for byte
// as far as the layout allows: where the sectors adjoin, with one read; in a raw image,
// whole sectors in runs of frames and a part sector at either end by itself. False,
// with `*bad` the first sector that could not be read, when any could not.
bool read_data(const disc_archive& disc, uint64_t sector, uint64_t skip, uint64_t length, uint8_t* out,
               uint64_t* bad) {
    const disc_layout& layout = disc.layout;
    if (layout.frame == SECTOR) {
        const uint64_t at = layout.start + sector * SECTOR + skip;
        const int64_t got = read_at(disc.fd, at, out, length);
        if (uint64_t(got) == length) return true;
        if (got >= 0) {
            *bad = sector + (skip + uint64_t(got)) / SECTOR;
            return false;
        }
        // A read error: sector by sector, to find the first that cannot be read.
        for (uint64_t done = 0; done < length;) {
            const uint64_t piece = std::min(length - done, SECTOR - (skip + done) % SECTOR);
            if (read_at(disc.fd, at + done, out + done, piece) != int64_t(piece)) {
                *bad = sector + (skip + done) / SECTOR;
                return false;
            }
            done += piece;
        }
        return true;
    }
    while (length > 0) {
        const uint64_t s = sector + skip / SECTOR, within = skip % SECTOR;
        uint64_t piece;
        if (within == 0 && length >= SECTOR) {
            piece = length / SECTOR * SECTOR;
            if (!read_raw_sectors(disc, s, piece / SECTOR, out, bad)) return false;
        } else {
            piece = std::min(length, SECTOR - within);
            const uint64_t at = layout.start + s * layout.frame + layout.data_offset + within;
            if (read_at(disc.fd, at, out, piece) != int64_t(piece)) {
                *bad = s;
                return false;
            }
        }
        skip += piece;
        out += piece;
        length -= piece;
    }
    return true;
}

}  // namespace

bool read_disc_sectors(const disc_archive& disc, uint64_t first, uint32_t count, uint8_t* out, uint64_t* bad) {
    return read_data(disc, first, 0, uint64_t(count) * SECTOR, out, bad);
}

archive_reader* open_disc_archive(const std::string& image, const std::string& name) {
    close_disc(the_disc);
    std::string reason;
    if (!open_medium(image, the_disc, reason) || !find_in_root(the_disc, name, image, reason)) {
        std::fprintf(stderr, "tivoka: %s: %s\n", image.c_str(), reason.c_str());
        close_disc(the_disc);
        return nullptr;
    }
    static archive_reader reader;
    reader = archive_reader();
    reader.disc = &the_disc;
    reader.length = the_disc.size;
    reader.name = name + " on " + image;
    return &reader;
}

// The file's bytes: offset k of an extent lies in its sector k / 2048. Reads end at the
// file's size, as reads of a file end at its end.
int64_t read_disc_archive(archive_reader* archive, uint64_t offset, uint8_t* destination, uint32_t length) {
    const disc_archive& disc = *archive->disc;
    if (offset >= disc.size) return 0;
    length = uint32_t(std::min<uint64_t>(length, disc.size - offset));
    uint32_t done = 0;
    uint64_t extent_start = 0;
    int e = 0;
    while (done < length) {
        const uint64_t at = offset + done;
        while (at >= extent_start + disc.extents[e].size) extent_start += disc.extents[e++].size;
        const disc_extent& extent = disc.extents[e];
        const uint32_t piece = uint32_t(std::min<uint64_t>(length - done, extent_start + extent.size - at));
        uint64_t bad = 0;
        if (!read_data(disc, extent.first_sector, at - extent_start, piece, destination + done, &bad)) {
            set_read_error(archive, "sector %llu of the disc cannot be read", static_cast<unsigned long long>(bad));
            return -1;
        }
        done += piece;
    }
    return done;
}

void close_disc_archive(archive_reader* archive) {
    close_disc(*archive->disc);
    archive->disc = nullptr;
}

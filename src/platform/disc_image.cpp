// The archive inside a disc image or on a CD drive, read through libcdio and
// libiso9660.
//
// The medium is opened by what it holds, not by its name:
//   1. libiso9660 reads ISO 9660 images of 2,048-byte sectors, raw images of 2,352-byte
//      sectors (a .bin on its own, MODE1 or MODE2) and CD drives, finding the sector
//      layout by looking for the volume descriptor;
//   2. a CUE sheet is read for the first file it names, the image holding its first
//      track, which then goes through 1 (libcdio's own CUE reader takes the image's
//      name from the sheet's name rather than from the sheet);
//   3. libcdio's drivers take what else they know (NRG, cdrdao TOC).
//
// The root directory is read from the primary volume descriptor and its records are
// parsed here, so the match sees the ISO 9660 names themselves, never Joliet or Rock
// Ridge names. Directory record (ECMA-119 9.1), the fields read:
//   byte  0      record length (0: the rest of the sector is padding)
//   bytes 2-5    first sector of the file's extent, little-endian
//   bytes 10-13  file size in bytes, little-endian
//   byte  25     flags: bit 1 directory, bit 2 associated file
//   byte  32     length of the name
//   bytes 33 ..  name, "CG.KWZ;1"; the version suffix plays no part
#include <cdio/cdio.h>
#include <cdio/iso9660.h>
#include <cdio/logging.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/archive_reader.h"
#include "platform/name_match.h"
#include "platform/platform.h"

struct disc_archive {
    iso9660_t* iso = nullptr;  // media libiso9660 reads by itself
    CdIo_t* cdio = nullptr;    // media a libcdio driver reads
    // libiso9660 reads several sectors in one call as one stretch of the image, which
    // is right only where the image holds nothing but the sectors' data.
    bool sectors_adjoin = false;
    uint32_t first_sector = 0;
    uint32_t size = 0;
};

namespace {

constexpr uint32_t SECTOR = ISO_BLOCKSIZE;
constexpr uint32_t CHUNK_SECTORS = 32;
constexpr uint16_t LAYOUT_SEARCH = 64;  // how far libiso9660 looks for the descriptor
// Sector numbers are signed 32-bit in libcdio; the root directory is read up to this
// many sectors (a root of thousands of files fits in a few dozen).
constexpr uint32_t LAST_SECTOR = 0x7FFFFFFF;
constexpr uint32_t ROOT_SECTORS_READ = 1024;

disc_archive the_disc;
uint8_t chunk[CHUNK_SECTORS * SECTOR];

uint32_t u32le(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// libcdio's warnings would go to standard error; the tool says what went wrong itself.
void ignore_library_message(cdio_log_level_t, const char*) {}

bool read_sectors(const disc_archive& disc, uint32_t first, uint32_t count, uint8_t* destination) {
    if (first > LAST_SECTOR || count > LAST_SECTOR - first) return false;
    if (disc.cdio) return cdio_read_data_sectors(disc.cdio, destination, lsn_t(first), SECTOR, count) == DRIVER_OP_SUCCESS;
    if (disc.sectors_adjoin)
        return iso9660_iso_seek_read(disc.iso, destination, lsn_t(first), long(count)) == long(count) * long(SECTOR);
    for (uint32_t s = 0; s < count; ++s)
        if (iso9660_iso_seek_read(disc.iso, destination + s * SECTOR, lsn_t(first + s), 1) != long(SECTOR)) return false;
    return true;
}

// Whether the image's sectors lie one after the other with nothing between them: the
// volume descriptors read in one call are the same as read one by one.
bool sectors_adjoin(const disc_archive& disc) {
    constexpr uint32_t DESCRIPTORS = 3;
    static uint8_t together[DESCRIPTORS * SECTOR], apart[DESCRIPTORS * SECTOR];
    disc_archive one_by_one = disc;
    one_by_one.sectors_adjoin = false;
    if (iso9660_iso_seek_read(disc.iso, together, ISO_PVD_SECTOR, DESCRIPTORS) != long(sizeof together)) return false;
    if (!read_sectors(one_by_one, ISO_PVD_SECTOR, DESCRIPTORS, apart)) return false;
    return std::memcmp(together, apart, sizeof together) == 0;
}

void close_disc(disc_archive& disc) {
    if (disc.iso) iso9660_close(disc.iso);
    if (disc.cdio) cdio_destroy(disc.cdio);
    disc = disc_archive();
}

bool starts_with_ignoring_case(const char* text, const char* word) {
    for (; *word; ++text, ++word)
        if (ascii_upper(*text) != *word) return false;
    return true;
}

// The image that a CUE sheet's first FILE line names, relative to the sheet's
// directory; empty when `path` is not a CUE sheet. A sheet is known by a FILE line
// that ends in one of the sheet's file types, and a TRACK line.
std::string image_named_by_sheet(const std::string& path) {
    char text[8192];
    size_t length = 0;
    if (std::FILE* sheet = std::fopen(path.c_str(), "rb")) {
        length = std::fread(text, 1, sizeof text - 1, sheet);
        std::fclose(sheet);
    }
    text[length] = '\0';
    if (std::memchr(text, '\0', length)) return "";  // not text
    static const char* const FILE_TYPES[] = {"BINARY", "MOTOROLA", "WAVE", "AIFF", "MP3"};
    std::string image;
    bool track = false;
    auto next_line = [](char* line) -> char* {
        char* end = std::strchr(line, '\n');
        return end ? end + 1 : nullptr;
    };
    for (char* line = text; line; line = next_line(line)) {
        while (*line == ' ' || *line == '\t') ++line;
        if (starts_with_ignoring_case(line, "TRACK ")) track = true;
        if (!image.empty() || !starts_with_ignoring_case(line, "FILE ")) continue;
        const char* name = line + 5;
        while (*name == ' ') ++name;
        const char* end;
        if (*name == '"') {
            end = std::strchr(++name, '"');
            if (!end) continue;
        } else {
            end = name + std::strcspn(name, " \t\r\n");
        }
        const char* type = *end == '"' ? end + 1 : end;
        while (*type == ' ' || *type == '\t') ++type;
        for (const char* known : FILE_TYPES)
            if (starts_with_ignoring_case(type, known)) image.assign(name, end);
    }
    if (!track || image.empty()) return "";
    if (image[0] == '/') return image;
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? image : path.substr(0, slash + 1) + image;
}

// A disc image is a regular file, a drive a block device; anything else (a FIFO would
// never answer) is not opened. False, with `reason` set, for those and missing files.
bool is_medium(const std::string& path, std::string& reason) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    if (S_ISREG(info.st_mode) || S_ISBLK(info.st_mode)) return true;
    reason = std::string("is ") + kind_of(info.st_mode);
    return false;
}

// An image libiso9660 reads by itself, or false.
bool open_image(const std::string& path, disc_archive& disc) {
    disc.iso = iso9660_open_fuzzy_ext(path.c_str(), ISO_EXTENSION_NONE, LAYOUT_SEARCH);
    if (!disc.iso) return false;
    disc.sectors_adjoin = sectors_adjoin(disc);
    return true;
}

// Opens the medium; false, with `reason` set, when nothing can read it.
bool open_medium(const std::string& path, disc_archive& disc, std::string& reason) {
    if (!is_medium(path, reason)) return false;
    if (open_image(path, disc)) return true;
    std::string image = image_named_by_sheet(path);
    if (!image.empty()) {
        if (!is_medium(image, reason)) {
            reason = image + ": " + reason;
            return false;
        }
        if (open_image(image, disc)) return true;
    } else {
        disc.cdio = cdio_open(path.c_str(), DRIVER_UNKNOWN);
        if (disc.cdio) return true;
    }
    reason = "no ISO 9660 file system";
    return false;
}

// Finds `name` among the root directory's regular files: the exact name, else the
// one that matches ignoring case. False, with `reason` set, when there is none.
bool find_in_root(const std::string& image, disc_archive& disc, const std::string& name, std::string& reason) {
    uint8_t* sector = chunk;
    if (!read_sectors(disc, ISO_PVD_SECTOR, 1, sector) || sector[0] != 1 || std::memcmp(sector + 1, "CD001", 5) != 0) {
        reason = "no ISO 9660 file system";
        return false;
    }
    const uint8_t* root = sector + 156;  // the root directory's record in the descriptor
    const uint32_t root_first = u32le(root + 2);
    const uint32_t root_sectors = std::min((u32le(root + 10) + SECTOR - 1) / SECTOR, ROOT_SECTORS_READ);

    name_match other_case(name);
    uint32_t other_first = 0, other_size = 0;  // the name that matches ignoring case
    for (uint32_t s = 0; s < root_sectors; ++s) {
        if (!read_sectors(disc, root_first + s, 1, sector)) break;
        for (uint32_t at = 0; at + 33 <= SECTOR && sector[at] != 0;) {
            const uint8_t* record = sector + at;
            const uint32_t record_length = record[0], name_length = record[32];
            if (record_length < 34 || at + record_length > SECTOR || 33 + name_length > record_length) break;
            at += record_length;
            if (record[25] & 0x06) continue;  // directories and associated files
            std::string candidate(reinterpret_cast<const char*>(record + 33), name_length);
            candidate = candidate.substr(0, candidate.find(';'));
            if (candidate == name) {
                disc.first_sector = u32le(record + 2);
                disc.size = u32le(record + 10);
                return true;
            }
            if (!other_case.matches(candidate)) continue;
            other_case.take(candidate);
            if (other_case.found() == candidate) {
                other_first = u32le(record + 2);
                other_size = u32le(record + 10);
            }
        }
    }
    if (other_case.found().empty()) {
        reason = "no " + name + " in the root directory";
        return false;
    }
    other_case.report(image);
    disc.first_sector = other_first;
    disc.size = other_size;
    return true;
}

}  // namespace

archive_reader* open_disc_archive(const std::string& image, const std::string& name) {
    cdio_log_set_handler(ignore_library_message);
    close_disc(the_disc);
    std::string reason;
    if (!open_medium(image, the_disc, reason) || !find_in_root(image, the_disc, name, reason)) {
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

// The file's bytes: offset k of the file lies in its extent's sector k / 2048. Reads
// end at the file's size, as reads of a file end at its end. Where the image's sectors
// adjoin, the whole sectors of a read go straight to the destination, and only a part
// sector at either end goes through the chunk.
int64_t read_disc_archive(archive_reader* archive, uint64_t offset, uint8_t* destination, uint32_t length) {
    const disc_archive& disc = *archive->disc;
    if (offset >= disc.size) return 0;
    length = uint32_t(std::min<uint64_t>(length, disc.size - offset));
    uint32_t done = 0;
    while (done < length) {
        const uint64_t at = offset + done;
        const uint32_t within = uint32_t(at % SECTOR);
        const uint64_t first = disc.first_sector + at / SECTOR;
        const bool whole = disc.sectors_adjoin && within == 0 && length - done >= SECTOR;
        const uint32_t wanted = whole                ? (length - done) / SECTOR * SECTOR
                                : disc.sectors_adjoin ? std::min(length - done, SECTOR - within)
                                                      : std::min(length - done, CHUNK_SECTORS * SECTOR - within);
        const uint32_t sectors = (within + wanted + SECTOR - 1) / SECTOR;
        if (first > LAST_SECTOR || !read_sectors(disc, uint32_t(first), sectors, whole ? destination + done : chunk)) {
            set_read_error(archive, "sector %llu of the disc cannot be read", static_cast<unsigned long long>(first));
            return -1;
        }
        if (!whole) std::memcpy(destination + done, chunk + within, wanted);
        done += wanted;
    }
    return done;
}

void close_disc_archive(archive_reader* archive) {
    close_disc(*archive->disc);
    archive->disc = nullptr;
}

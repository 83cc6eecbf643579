/*
 * Turns byte offsets in a virtual BIN file into frames of a CHD and gives back the sector bytes
 * found there. open() runs three stages in a fixed order: the header gives the sizes and offsets,
 * the map then says where each hunk lies, and the metadata gives the tracks their places in both
 * the CHD and the BIN file. After that read() finds the track of an offset, has hunk() load the
 * hunk around it and copies out the part of the frame that the BIN file holds. hunk() keeps its
 * results in a cache of two and writes each failure down in a short damage list.
 */
#include "disc/read/chd_image.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

#include "big_endian.h"
#include "disc/cd_sector.h"
#include "disc/read/chd_map.h"

namespace {

constexpr uint32_t HEADER_BYTES = 124, MAP_HEADER_BYTES = 16, META_HEADER_BYTES = 16;
constexpr uint32_t FRAME = SUBCHANNEL_FRAME;  // a CHD keeps each CD frame with its subchannel
constexpr uint32_t TRACK_PADDING = 4;         // each track's frames padded to a multiple of it
// More than any CD (or GD-ROM) holds: 600,000 frames.
constexpr uint64_t MOST_FRAMES = 600000;
// Bounds the buffer hunk() allocates for each hunk it loads: 4 MiB.
constexpr uint32_t LARGEST_HUNK = 1u << 22;
constexpr int MOST_METADATA = 1024, MOST_TRACKS = 99;
constexpr size_t MOST_DAMAGE_SAID = 8;  // a CHD damaged throughout is said in a few lines

// Takes the top 16 bits, then the lower 32, of a 48-bit big-endian number.
uint64_t u48be(const uint8_t* p) { return uint64_t(read_u16be(p)) << 32 | read_u32be(p + 2); }

// Spells the code from its highest byte down, so 0x63646C7A gives "cdlz"; a byte that is not
// printable ASCII becomes '?', which keeps messages readable when the file is garbage.
std::string text_of(uint32_t fourcc) {
    std::string t;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = char(fourcc >> shift);
        t += c >= 32 && c < 127 ? c : '?';
    }
    return t;
}

// A track's sector bytes in the BIN file, by the name the metadata gives its type.
uint32_t sector_bytes_of(const std::string& type, bool& audio) {
    // Set before the lookup, so it has a value for an unknown type too. Names must match exactly,
    // in case as well.
    audio = type == "AUDIO";
    static const struct {
        const char* name;
        uint32_t bytes;
    } types[] = {{"MODE1", SECTOR},         {"MODE1_RAW", RAW_FRAME},   {"MODE2", MODE2_FRAME},
                 {"MODE2_FORM1", SECTOR},   {"MODE2_FORM2", 2324},      {"MODE2_FORM_MIX", MODE2_FRAME},
                 {"MODE2_RAW", RAW_FRAME},  {"AUDIO", RAW_FRAME}};
    for (const auto& t : types)
        if (type == t.name) return t.bytes;
    // Zero stands for a type not in the table; read_tracks() must refuse it, as read() divides by
    // this size.
    return 0;
}

bool refuse(std::string& why, const std::string& text) {
    why = text;
    return false;
}

}  // namespace

chd_image::~chd_image() = default;

// The && stops at the first stage that fails, leaving its reason in `why`. Later stages rely on
// what earlier ones checked, such as a hunk size that is not zero.
bool chd_image::open(const input_file& file, std::string& why) {
    file_ = file;
    return read_header(why) && read_map(why) && read_tracks(why);
}

bool chd_image::read_header(std::string& why) {
    uint8_t h[HEADER_BYTES] = {};
    // Only the first 16 bytes are needed to tell a CHD and its version, so a file that is
    // something else, or an older CHD, gets its own message before the full 124 bytes are asked
    // for.
    if (!read_whole(file_, 0, h, 16)) return refuse(why, "its CHD header is cut short");
    if (std::memcmp(h, "MComprHD", 8) != 0) return refuse(why, "it is no CHD");
    const uint32_t version = read_u32be(h + 12);
    if (version != 5) {
        char text[160];
        std::snprintf(text, sizeof text, "a CHD of version %u, which is not read; make one of version 5 with chdman copy",
                      unsigned(version));
        return refuse(why, text);
    }
    if (read_u32be(h + 8) < HEADER_BYTES || !read_whole(file_, 0, h, HEADER_BYTES))
        return refuse(why, "its CHD header is cut short");
    for (int i = 0; i < 4; ++i) {
        codecs_[i] = read_u32be(h + 16 + 4 * i);
        if (codec_named(codecs_[i]) == chd_codec::unknown)
            return refuse(why, "its hunks may be compressed with '" + text_of(codecs_[i]) +
                                   "', a codec tivoka does not read (chdman copy -c cdlz,cdzl,cdfl makes one it reads)");
    }
    logical_bytes_ = read_u64be(h + 32);
    map_offset_ = read_u64be(h + 40);
    meta_offset_ = read_u64be(h + 48);
    hunk_bytes_ = read_u32be(h + 56);
    unit_bytes_ = read_u32be(h + 60);
    bool parent = false;
    // The last 20 bytes of the header are the parent's SHA-1; one byte that is not zero means some
    // hunks may live in another file.
    for (int i = 104; i < 124; ++i) parent = parent || h[i] != 0;
    if (parent) return refuse(why, "needs its parent CHD; merge it with chdman copy");
    // The zero test must come before the remainder. A hunk of whole frames is what lets read()
    // take a sector from one hunk without ever joining two.
    if (unit_bytes_ != FRAME || hunk_bytes_ == 0 || hunk_bytes_ % FRAME || hunk_bytes_ > LARGEST_HUNK)
        return refuse(why, "it is no CD's CHD (its units are of " + std::to_string(unit_bytes_) + " bytes and its hunks of " +
                               std::to_string(hunk_bytes_) + ")");
    // This also bounds the map: with hunks of at least one frame there are at most 600,000 entries
    // to allocate.
    if (logical_bytes_ > MOST_FRAMES * FRAME)
        return refuse(why, "its CHD header claims " + std::to_string(logical_bytes_) + " bytes, more than any CD holds");
    return true;
}

bool chd_image::read_map(std::string& why) {
    // Rounded up, so a last hunk that is only partly used still has its entry: 10 frames in hunks
    // of 8 make 2 hunks.
    const uint64_t hunks = (logical_bytes_ + hunk_bytes_ - 1) / hunk_bytes_;
    if (codecs_[0] == 0) {
        // No codec: a map of 4-byte offsets, counted in hunks.
        if (map_offset_ > file_.length || (file_.length - map_offset_) / 4 < hunks) return refuse(why, "its map runs past the end of the file");
        std::vector<uint8_t> words(size_t(hunks) * 4);
        if (!read_whole(file_, map_offset_, words.data(), words.size())) return refuse(why, "its map cannot be read");
        map_.resize(size_t(hunks));
        for (uint64_t n = 0; n < hunks; ++n) {
            // A word of 3 with hunks of 19,584 bytes places the hunk at byte 58,752. A word of 0
            // gets length 0, which hunk() answers with zeros instead of reading the file.
            const uint64_t at = uint64_t(read_u32be(&words[size_t(n) * 4])) * hunk_bytes_;
            map_[size_t(n)] = {CHD_STORED, at ? hunk_bytes_ : 0, at, 0};
        }
        return true;
    }
    uint8_t h[MAP_HEADER_BYTES];
    // The offset is compared with the file's length first, because the unsigned subtraction would
    // wrap otherwise; the next length check relies on this one.
    if (map_offset_ > file_.length || file_.length - map_offset_ < MAP_HEADER_BYTES || !read_whole(file_, map_offset_, h, sizeof h))
        return refuse(why, "its map runs past the end of the file");
    const uint64_t length = read_u32be(h);
    if (length > file_.length - map_offset_ - MAP_HEADER_BYTES) return refuse(why, "its map runs past the end of the file");
    // Allocated only once the length is known to fit in the file, so a false length cannot ask for
    // more memory than the file has bytes.
    std::vector<uint8_t> stream(static_cast<size_t>(length));
    if (!read_whole(file_, map_offset_ + MAP_HEADER_BYTES, stream.data(), stream.size())) return refuse(why, "its map cannot be read");
    return decode_chd_map(stream.data(), length, hunks, u48be(h + 4), read_u16be(h + 10), h[12], h[13], h[14], hunk_bytes_,
                          unit_bytes_, map_, why);
}

bool chd_image::read_tracks(std::string& why) {
    // Offsets already visited. An entry pointing back to one of them would otherwise keep the loop
    // going for ever, as only a next offset of 0 ends the chain.
    std::set<uint64_t> seen;
    std::vector<chd_track> found;
    for (uint64_t at = meta_offset_; at != 0;) {
        if (!seen.insert(at).second || seen.size() > MOST_METADATA) return refuse(why, "its metadata runs in a loop");
        uint8_t m[META_HEADER_BYTES];
        if (at > file_.length || !read_whole(file_, at, m, sizeof m)) return refuse(why, "its metadata runs past the end of the file");
        // Byte 4 holds the flags and is passed over; the length is the three bytes after it.
        const uint32_t tag = read_u32be(m), length = uint32_t(m[5]) << 16 | uint32_t(m[6]) << 8 | m[7];
        const uint64_t next = read_u64be(m + 8);
        const std::string name = text_of(tag);
        if (name == "CHGD" || name == "CHGT") return refuse(why, "it is a GD-ROM's CHD, not a CD's");
        if (name == "CHCD") return refuse(why, "its tracks are in the binary form of old CHDs; make a new one with chdman copy");
        if (name == "CHT2" || name == "CHTR") {
            char text[512] = {};
            // A length equal to the buffer's is refused too: the last byte has to stay zero to end
            // the string for sscanf.
            if (length >= sizeof text || !read_whole(file_, at + META_HEADER_BYTES, reinterpret_cast<uint8_t*>(text), length))
                return refuse(why, "a track of its metadata cannot be read");
            unsigned number = 0;
            unsigned long long frames = 0, pregap = 0;
            char type[32] = {}, subtype[32] = {}, pgtype[32] = {};
            const int got = std::sscanf(text, "TRACK:%u TYPE:%31s SUBTYPE:%31s FRAMES:%llu PREGAP:%llu PGTYPE:%31s", &number,
                                        type, subtype, &frames, &pregap, pgtype);
            // The first four fields are required. Text that stops after FRAMES gives 4 and is
            // taken, with no pregap.
            if (got < 4) return refuse(why, "a track of its metadata is not one: " + std::string(text));
            chd_track t;
            t.number = number;
            t.sector_bytes = sector_bytes_of(type, t.audio);
            if (!t.sector_bytes) return refuse(why, "its track " + std::to_string(number) + " is of a type no CD has (" + type + ")");
            t.frames = frames;
            // A pregap whose type begins with V is held in the track's frames.
            t.pregap_frames = got >= 6 && pgtype[0] == 'V' ? pregap : 0;
            if (t.frames > MOST_FRAMES || t.pregap_frames > t.frames)
                return refuse(why, "its track " + std::to_string(number) + " has more frames than a CD");
            found.push_back(t);
            if (found.size() > MOST_TRACKS) return refuse(why, "it has more tracks than a CD");
        }
        at = next;
    }
    if (found.empty()) return refuse(why, "it gives no tracks: it is no CD's CHD");
    // The chain may give the tracks in any order, while the offsets below are running sums that
    // need them in the disc's order.
    std::sort(found.begin(), found.end(), [](const chd_track& a, const chd_track& b) { return a.number < b.number; });
    uint64_t frame = 0, bin = 0;
    for (size_t k = 0; k < found.size(); ++k) {
        chd_track& t = found[k];
        // In sorted order this catches a gap, a repeated number and a first track other than 1:
        // with 1, 2, 2 the third fails, as 3 is expected.
        if (t.number != k + 1) return refuse(why, "its tracks are not numbered from 1 in turn");
        t.chd_frame = frame;
        t.bin_offset = bin;
        // 301 frames leave a remainder of 1 and get 3 more, so the next track starts at 304. The
        // outer remainder turns a padding of 4 into 0 when the count is already a multiple, as
        // with 300.
        frame += t.frames + (TRACK_PADDING - t.frames % TRACK_PADDING) % TRACK_PADDING;
        bin += t.frames * t.sector_bytes;
    }
    const chd_track& last = found.back();
    // The last track's padding is not counted, so a CHD that ends right after its last real frame
    // is accepted.
    if ((last.chd_frame + last.frames) * FRAME > logical_bytes_)
        return refuse(why, "its tracks run past the frames it holds");
    tracks_ = std::move(found);
    bin_length_ = bin;
    return true;
}

// Hunk n, decompressed and checked; null, with the error said, when it cannot be.
const uint8_t* chd_image::hunk(uint64_t n, unsigned long* error, int depth) {
    // The pointer returned is into the cache and lasts only until later loads push the hunk out,
    // so callers copy from it at once. A hit does not change the order: the hunk loaded first goes
    // first.
    for (cached& c : cache_)
        if (c.n == n) return c.bytes.data();
    auto damage = [&](const std::string& what) -> const uint8_t* {
        const uint64_t frames = hunk_bytes_ / FRAME;
        // Set on every failure, even when the hunk is already listed or the list is full, so the
        // caller learns of each failed read. With 8 frames a hunk, hunk 5 is listed as frames 40
        // to 47.
        if (error) *error = DAMAGED_DATA_ERROR;
        if (damaged_hunks_.size() >= MOST_DAMAGE_SAID ||
            std::find(damaged_hunks_.begin(), damaged_hunks_.end(), n) != damaged_hunks_.end())
            return nullptr;
        damaged_hunks_.push_back(n);
        damage_.push_back("its hunk " + std::to_string(n) + " (frames " + std::to_string(n * frames) + " to " +
                          std::to_string(n * frames + frames - 1) + ") " + what);
        return nullptr;
    };
    if (n >= map_.size()) return damage("lies past the map");
    const chd_map_entry e = map_[size_t(n)];
    std::vector<uint8_t> bytes(hunk_bytes_, 0);
    if (e.kind <= 3) {
        // The first test caps the allocation below. The file's end is tested by subtraction, since
        // offset plus length could wrap.
        if (e.length > hunk_bytes_ + 65536 || e.offset > file_.length || e.length > file_.length - e.offset)
            return damage("lies past the end of the file");
        compressed_.resize(e.length);
        if (!read_whole(file_, e.offset, compressed_.data(), e.length)) return damage("cannot be read");
        std::string why;
        if (!decoders_.decode(codec_named(codecs_[e.kind]), compressed_.data(), e.length, bytes.data(), hunk_bytes_, why))
            return damage("is damaged: " + why);
        // The CRC is of the decompressed bytes, so it catches a wrong result from a decoder that
        // reported success.
        if (chd_crc16(bytes.data(), bytes.size()) != e.crc) return damage("is damaged: its CRC does not match");
    } else if (e.kind == CHD_STORED) {
        // Length 0 comes from a zero word in an uncompressed map; the buffer is zeroed already and
        // is used as it stands.
        if (e.length != 0) {
            if (e.offset > file_.length || hunk_bytes_ > file_.length - e.offset) return damage("lies past the end of the file");
            if (!read_whole(file_, e.offset, bytes.data(), hunk_bytes_)) return damage("cannot be read");
            // An uncompressed map carries no CRCs, so its entries hold 0 and there is nothing to
            // compare.
            if (codecs_[0] != 0 && chd_crc16(bytes.data(), bytes.size()) != e.crc)
                return damage("is damaged: its CRC does not match");
        }
    } else if (e.kind == CHD_SELF) {
        // A copy of an earlier hunk: never of itself or a later one, never a chain past a few.
        if (e.offset >= n || depth > 8) return damage("is damaged: it copies a hunk that is not before it");
        const uint8_t* from = hunk(e.offset, error, depth + 1);
        // The inner call has already listed the damage under the number of the hunk that holds the
        // data.
        if (!from) return nullptr;
        std::memcpy(bytes.data(), from, hunk_bytes_);
    } else {
        return damage("is in its parent CHD, which is not given");
    }
    // The older hunk's buffer is released here, which may be the one `from` points into; the copy
    // above has to be finished by now.
    cache_[0] = std::move(cache_[1]);
    cache_[1].n = n;
    cache_[1].bytes = std::move(bytes);
    return cache_[1].bytes.data();
}

// An offset at or past the end gives 0. On -1, `out` may already hold sectors copied before the
// failure.
int64_t chd_image::read(uint64_t offset, uint8_t* out, uint64_t length, unsigned long* error) {
    uint64_t done = 0;
    while (done < length && offset + done < bin_length_) {
        const uint64_t at = offset + done;
        // Finds the first track starting after `at`; the one before it holds the byte. Track 1
        // starts at 0, so there is always one before, and a track of no frames is skipped because
        // the next shares its offset.
        const auto next = std::upper_bound(tracks_.begin(), tracks_.end(), at,
                                           [](uint64_t v, const chd_track& t) { return v < t.bin_offset; });
        const chd_track& t = *(next - 1);
        const uint64_t within = at - t.bin_offset, frame = within / t.sector_bytes, byte = within % t.sector_bytes;
        // Say track 2 is audio, starting at CHD frame 304. Byte 2,357 of it is byte 5 of its frame
        // 1, so CHD frame 305 at 746,640; with hunks of 19,584 bytes that is hunk 38, 2,448 bytes
        // in.
        const uint64_t place = (t.chd_frame + frame) * FRAME;
        const uint8_t* h = hunk(place / hunk_bytes_, error);
        if (!h) return -1;
        const uint8_t* sector = h + place % hunk_bytes_;
        // A piece never crosses a sector's end, since the subchannel follows the sector in the
        // hunk.
        const uint64_t piece = std::min<uint64_t>(t.sector_bytes - byte, length - done);
        // Flipping the lowest bit of the index swaps the bytes of each sample, and works from an
        // odd start too: byte 5 comes from 4. Sectors of 2,352 bytes are even, so the index stays
        // inside.
        if (t.audio) {
            // The CHD keeps a CD's samples big-endian; a BIN file, little-endian.
            for (uint64_t i = 0; i < piece; ++i) out[done + i] = sector[(byte + i) ^ 1];
        } else {
            std::memcpy(out + done, sector + byte, size_t(piece));
        }
        done += piece;
    }
    return int64_t(done);
}

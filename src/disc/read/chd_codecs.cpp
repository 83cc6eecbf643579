#include "disc/read/chd_codecs.h"

#include <FLAC/stream_decoder.h>
#include <libdeflate.h>
#include <lzma.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "big_endian.h"
#include "disc/cd_sector.h"
#include "disc/read/chd_huffman.h"

namespace {

constexpr uint32_t SUBCODE = SUBCHANNEL_FRAME - RAW_FRAME;  // 96 bytes a frame

constexpr uint32_t fourcc(const char (&code)[5]) {
    return uint32_t(uint8_t(code[0])) << 24 | uint32_t(uint8_t(code[1])) << 16 | uint32_t(uint8_t(code[2])) << 8 |
           uint8_t(code[3]);
}

// The header chdman's FLAC streams lack: its marker and a STREAMINFO block of a stream
// of 44,100 Hz, 2 channels, 16 bits, blocks of `block` samples, length unknown.
std::vector<uint8_t> flac_stream_header(uint32_t block) {
    std::vector<uint8_t> h = {'f', 'L', 'a', 'C', 0x80, 0, 0, 34};
    h.push_back(uint8_t(block >> 8));
    h.push_back(uint8_t(block));
    h.push_back(uint8_t(block >> 8));
    h.push_back(uint8_t(block));
    for (int i = 0; i < 6; ++i) h.push_back(0);  // the frames' smallest and largest: unknown
    // 20 bits of rate, 3 of channels less one, 5 of bits less one, 36 of samples.
    const uint64_t fields = uint64_t(44100) << 44 | uint64_t(1) << 41 | uint64_t(15) << 36;
    for (int i = 7; i >= 0; --i) h.push_back(uint8_t(fields >> (8 * i)));
    for (int i = 0; i < 16; ++i) h.push_back(0);  // no MD5
    return h;
}

// What a FLAC stream is being decoded from, and into.
struct flac_job {
    std::vector<uint8_t> header;
    const uint8_t* in = nullptr;
    uint64_t length = 0, delivered = 0;  // of the header and the bytes together
    uint8_t* out = nullptr;
    uint32_t samples = 0, done = 0;
    bool little_endian = false;  // the samples' byte order in `out`
    bool failed = false;
    uint64_t total() const { return header.size() + length; }
};

FLAC__StreamDecoderReadStatus flac_read(const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* data) {
    flac_job& job = *static_cast<flac_job*>(data);
    size_t given = 0;
    while (given < *bytes && job.delivered < job.total()) {
        const uint64_t at = job.delivered;
        const uint64_t piece = at < job.header.size() ? std::min<uint64_t>(job.header.size() - at, *bytes - given)
                                                      : std::min<uint64_t>(job.total() - at, *bytes - given);
        std::memcpy(buffer + given, at < job.header.size() ? job.header.data() + at : job.in + (at - job.header.size()),
                    size_t(piece));
        given += size_t(piece);
        job.delivered += piece;
    }
    *bytes = given;
    return given ? FLAC__STREAM_DECODER_READ_STATUS_CONTINUE : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
}

FLAC__StreamDecoderTellStatus flac_tell(const FLAC__StreamDecoder*, FLAC__uint64* offset, void* data) {
    *offset = static_cast<flac_job*>(data)->delivered;
    return FLAC__STREAM_DECODER_TELL_STATUS_OK;
}

// Samples of 16 bits, left then right: big-endian, as a CD's CHD keeps its audio, or in
// the order a hunk of the general codec asks.
FLAC__StreamDecoderWriteStatus flac_write(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                          const FLAC__int32* const buffer[], void* data) {
    flac_job& job = *static_cast<flac_job*>(data);
    if (frame->header.channels != 2 || frame->header.bits_per_sample != 16) {
        job.failed = true;
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }
    for (uint32_t i = 0; i < frame->header.blocksize && job.done < job.samples; ++i, ++job.done)
        for (int c = 0; c < 2; ++c) {
            const uint16_t v = uint16_t(buffer[c][i]);
            uint8_t* sample = job.out + 4 * size_t(job.done) + 2 * size_t(c);
            sample[job.little_endian ? 1 : 0] = uint8_t(v >> 8);
            sample[job.little_endian ? 0 : 1] = uint8_t(v);
        }
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void flac_error(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* data) {
    static_cast<flac_job*>(data)->failed = true;
}

}  // namespace

chd_codec codec_named(uint32_t code) {
    if (code == 0) return chd_codec::none;
    if (code == fourcc("cdlz")) return chd_codec::cdlz;
    if (code == fourcc("cdzl")) return chd_codec::cdzl;
    if (code == fourcc("cdfl")) return chd_codec::cdfl;
    if (code == fourcc("zlib")) return chd_codec::zlib;
    if (code == fourcc("lzma")) return chd_codec::lzma;
    if (code == fourcc("flac")) return chd_codec::flac;
    if (code == fourcc("huff")) return chd_codec::huff;
    return chd_codec::unknown;
}

uint16_t chd_crc16(const uint8_t* bytes, uint64_t length, uint16_t crc) {
    static const struct table {
        uint16_t v[256];
        table() {
            for (uint32_t i = 0; i < 256; ++i) {
                uint16_t c = uint16_t(i << 8);
                for (int b = 0; b < 8; ++b) c = uint16_t(c & 0x8000 ? c << 1 ^ 0x1021 : c << 1);
                v[i] = c;
            }
        }
    } t;
    for (uint64_t i = 0; i < length; ++i) crc = uint16_t(crc << 8 ^ t.v[(crc >> 8 ^ bytes[i]) & 0xFF]);
    return crc;
}

struct chd_decoder_state {
    libdeflate_decompressor* inflate = libdeflate_alloc_decompressor();
    lzma_stream lzma = LZMA_STREAM_INIT;
    FLAC__StreamDecoder* flac = FLAC__stream_decoder_new();
    std::vector<uint8_t> sectors, subcodes;
    ~chd_decoder_state() {
        libdeflate_free_decompressor(inflate);
        lzma_end(&lzma);
        if (flac) FLAC__stream_decoder_delete(flac);
    }

    // Raw deflate of exactly `want` bytes; the stream may end before its input does.
    bool inflate_exactly(const uint8_t* in, uint64_t length, uint8_t* out, size_t want) {
        size_t got = 0, used = 0;
        return inflate && libdeflate_deflate_decompress_ex(inflate, in, size_t(length), out, want, &used, &got) ==
                              LIBDEFLATE_SUCCESS &&
               got == want;
    }

    bool unlzma_exactly(const uint8_t* in, uint64_t length, uint8_t* out, size_t want) {
        lzma_options_lzma options{};
        options.dict_size = std::max<uint32_t>(uint32_t(want), LZMA_DICT_SIZE_MIN);
        options.lc = 3;
        options.lp = 0;
        options.pb = 2;
        const lzma_filter filters[] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
        if (lzma_raw_decoder(&lzma, filters) != LZMA_OK) return false;
        lzma.next_in = in;
        lzma.avail_in = size_t(length);
        lzma.next_out = out;
        lzma.avail_out = want;
        // The stream has no end mark: it ends when its bytes are all made.
        while (lzma.avail_out > 0) {
            const lzma_ret r = lzma_code(&lzma, LZMA_RUN);
            if (r != LZMA_OK && r != LZMA_STREAM_END) return false;
            if (r == LZMA_STREAM_END || (lzma.avail_in == 0 && lzma.avail_out > 0)) break;
        }
        return lzma.avail_out == 0;
    }

    // `want` bytes of samples from FLAC frames, in blocks of a quarter of them halved to
    // at most `largest_block`; `used`, the bytes of `in` they took.
    bool unflac_exactly(const uint8_t* in, uint64_t length, uint8_t* out, size_t want, uint32_t largest_block,
                        bool little_endian, uint64_t& used) {
        if (!flac) return false;
        flac_job job;
        job.little_endian = little_endian;
        uint32_t block = uint32_t(want / 4);
        while (block > largest_block) block /= 2;
        job.header = flac_stream_header(block);
        job.in = in;
        job.length = length;
        job.out = out;
        job.samples = uint32_t(want / 4);
        FLAC__stream_decoder_finish(flac);
        if (FLAC__stream_decoder_init_stream(flac, flac_read, nullptr, flac_tell, nullptr, nullptr, flac_write, nullptr,
                                             flac_error, &job) != FLAC__STREAM_DECODER_INIT_STATUS_OK)
            return false;
        while (job.done < job.samples && !job.failed) {
            if (!FLAC__stream_decoder_process_single(flac)) break;
            const FLAC__StreamDecoderState s = FLAC__stream_decoder_get_state(flac);
            if (s == FLAC__STREAM_DECODER_END_OF_STREAM || s == FLAC__STREAM_DECODER_ABORTED) break;
        }
        FLAC__uint64 position = 0;
        const bool placed = FLAC__stream_decoder_get_decode_position(flac, &position);
        FLAC__stream_decoder_finish(flac);
        if (job.failed || job.done != job.samples || !placed || position < job.header.size() ||
            position - job.header.size() > length)
            return false;
        used = position - job.header.size();
        return true;
    }
};

chd_decoders::chd_decoders() : state_(new chd_decoder_state) {}
chd_decoders::~chd_decoders() = default;

bool chd_decoders::decode(chd_codec codec, const uint8_t* in, uint64_t length, uint8_t* out, uint32_t hunk_bytes,
                          std::string& why) {
    chd_decoder_state& s = *state_;
    const uint32_t frames = hunk_bytes / SUBCHANNEL_FRAME;
    const size_t sector_bytes = size_t(frames) * RAW_FRAME, subcode_bytes = size_t(frames) * SUBCODE;
    s.sectors.resize(sector_bytes);
    s.subcodes.resize(subcode_bytes);
    const uint8_t* ecc_bits = nullptr;
    if (codec == chd_codec::cdlz || codec == chd_codec::cdzl) {
        const uint32_t bitmap = (frames + 7) / 8, size_bytes = hunk_bytes < 65536 ? 2 : 3;
        if (length < bitmap + size_bytes) return (why = "its hunk is shorter than its own header"), false;
        ecc_bits = in;
        uint64_t base = uint64_t(in[bitmap]) << 8 | in[bitmap + 1];
        if (size_bytes == 3) base = base << 8 | in[bitmap + 2];
        const uint64_t header = bitmap + size_bytes;
        if (base > length - header) return (why = "its sectors' stream runs past its hunk"), false;
        const bool sectors = codec == chd_codec::cdlz ? s.unlzma_exactly(in + header, base, s.sectors.data(), sector_bytes)
                                                      : s.inflate_exactly(in + header, base, s.sectors.data(), sector_bytes);
        if (!sectors) return (why = codec == chd_codec::cdlz ? "its sectors do not decode (LZMA)" : "its sectors do not decode (deflate)"), false;
        if (!s.inflate_exactly(in + header + base, length - header - base, s.subcodes.data(), subcode_bytes))
            return (why = "its subchannel data does not decode (deflate)"), false;
    } else if (codec == chd_codec::cdfl) {
        // chdman's block: at most a sector's samples.
        uint64_t used = 0;
        if (!s.unflac_exactly(in, length, s.sectors.data(), sector_bytes, RAW_FRAME, false, used))
            return (why = "its sectors do not decode (FLAC)"), false;
        if (!s.inflate_exactly(in + used, length - used, s.subcodes.data(), subcode_bytes))
            return (why = "its subchannel data does not decode (deflate)"), false;
    } else if (codec == chd_codec::zlib) {
        if (!s.inflate_exactly(in, length, out, hunk_bytes)) return (why = "it does not decode (deflate)"), false;
        return true;
    } else if (codec == chd_codec::lzma) {
        if (!s.unlzma_exactly(in, length, out, hunk_bytes)) return (why = "it does not decode (LZMA)"), false;
        return true;
    } else if (codec == chd_codec::flac) {
        // The whole hunk as samples, their byte order in its first byte; blocks of at
        // most 2,048 samples.
        uint64_t used = 0;
        if (length < 1 || (in[0] != 'L' && in[0] != 'B') ||
            !s.unflac_exactly(in + 1, length - 1, out, hunk_bytes, 2048, in[0] == 'L', used))
            return (why = "it does not decode (FLAC)"), false;
        return true;
    } else if (codec == chd_codec::huff) {
        chd_bit_stream bits(in, length);
        chd_huffman table(256, 16);
        if (!table.read_coded_lengths(bits)) return (why = "its Huffman table is not one"), false;
        for (uint32_t i = 0; i < hunk_bytes; ++i) {
            uint16_t byte = 0;
            if (!table.decode(bits, byte) || bits.overrun()) return (why = "it does not decode (Huffman)"), false;
            out[i] = uint8_t(byte);
        }
        return true;
    } else {
        return (why = "its codec is not one the tool reads"), false;
    }
    for (uint32_t f = 0; f < frames; ++f) {
        uint8_t* frame = out + size_t(f) * SUBCHANNEL_FRAME;
        std::memcpy(frame, s.sectors.data() + size_t(f) * RAW_FRAME, RAW_FRAME);
        std::memcpy(frame + RAW_FRAME, s.subcodes.data() + size_t(f) * SUBCODE, SUBCODE);
        // A sector whose sync and ECC chdman left out, as they follow from the rest.
        if (ecc_bits && (ecc_bits[f / 8] >> (f % 8) & 1)) {
            std::memcpy(frame, SYNC_PATTERN, SYNC_LENGTH);
            write_sector_ecc(frame);
        }
    }
    return true;
}

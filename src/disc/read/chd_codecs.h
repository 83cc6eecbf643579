// The codecs of a CD's CHD image, as chdman writes them: each hunk of whole frames (2,352
// bytes of sector and 96 of subchannel each) compressed as two streams, the sectors'
// and the subchannels', or stored as it is.
//   cdlz  the sectors by LZMA (raw, lc 3, lp 0, pb 2), the subchannels by deflate;
//   cdzl  both by deflate (raw);
//   cdfl  the sectors as 16-bit stereo samples by FLAC (frames without a stream header),
//         the subchannels by deflate after them.
// chdman createcd also takes the general codecs, each of the whole hunk as it is:
//   zlib  deflate (raw);
//   lzma  LZMA (raw, as cdlz);
//   flac  the hunk as 16-bit stereo samples, their byte order in its first byte ('L'
//         little-endian, 'B' big-endian);
//   huff  each byte in a Huffman code (chd_huffman.h).
// For cdlz and cdzl the hunk begins with a bit a frame (the first frame in bit 0 of the
// first byte) that says its sync and ECC were left out, to be made again, and the
// sectors' stream's length (2 bytes, 3 when a hunk is of 65,536 bytes or more).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

enum class chd_codec { none, cdlz, cdzl, cdfl, zlib, lzma, flac, huff, unknown };

// The codec a header's four-character code names.
chd_codec codec_named(uint32_t fourcc);

// What the decoders keep from hunk to hunk (chd_codecs.cpp).
struct chd_decoder_state;

// The decoders, made once and kept for every hunk.
class chd_decoders {
public:
    chd_decoders();
    ~chd_decoders();
    chd_decoders(const chd_decoders&) = delete;
    chd_decoders& operator=(const chd_decoders&) = delete;
    // Decodes one hunk of `length` compressed bytes into `out` (`hunk_bytes`, whole
    // frames). False, with `why`, when the bytes do not decode to exactly that.
    bool decode(chd_codec codec, const uint8_t* in, uint64_t length, uint8_t* out, uint32_t hunk_bytes, std::string& why);

private:
    std::unique_ptr<chd_decoder_state> state_;
};

// CRC-16 of the CCITT polynomial from 0xFFFF, as a hunk's and the map's are.
uint16_t chd_crc16(const uint8_t* bytes, uint64_t length, uint16_t crc = 0xFFFF);

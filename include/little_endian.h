// ISO 9660, UDF, the MDS and NRG files of disc images, raw sectors' error codes and BMP
// files store their numbers least significant byte first; ISO 9660 stores many twice,
// little-endian then big-endian.
#pragma once

#include <cstdint>

inline uint32_t u16le(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
inline uint32_t u32le(const uint8_t* p) { return u16le(p) | u16le(p + 2) << 16; }
inline uint64_t u64le(const uint8_t* p) { return uint64_t(u32le(p)) | uint64_t(u32le(p + 4)) << 32; }

inline void put_u16le(uint8_t* out, uint32_t value) {
    out[0] = uint8_t(value);
    out[1] = uint8_t(value >> 8);
}
inline void put_u32le(uint8_t* out, uint32_t value) {
    put_u16le(out, value & 0xFFFF);
    put_u16le(out + 2, value >> 16);
}
inline void put_u64le(uint8_t* out, uint64_t value) {
    put_u32le(out, uint32_t(value));
    put_u32le(out + 4, uint32_t(value >> 32));
}
// ISO 9660's both-byte-order 32-bit number: little-endian, then big-endian.
inline void put_u32_both(uint8_t* out, uint32_t value) {
    put_u32le(out, value);
    for (int i = 0; i < 4; ++i) out[7 - i] = uint8_t(value >> (8 * i));
}

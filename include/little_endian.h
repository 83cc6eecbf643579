// ISO 9660, the MDS files of disc images and BMP files store their numbers least
// significant byte first.
#pragma once

#include <cstdint>

inline uint32_t u16le(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
inline uint32_t u32le(const uint8_t* p) { return u16le(p) | u16le(p + 2) << 16; }
inline uint64_t u64le(const uint8_t* p) { return uint64_t(u32le(p)) | uint64_t(u32le(p + 4)) << 32; }

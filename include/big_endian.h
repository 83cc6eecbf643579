// Every multi-byte number in the archive is stored most significant byte first.
#pragma once

#include <cstdint>

inline uint32_t read_u16be(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }
inline uint32_t read_u24be(const uint8_t* p) { return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]; }
inline uint32_t read_u32be(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
inline uint64_t read_u64be(const uint8_t* p) { return uint64_t(read_u32be(p)) << 32 | read_u32be(p + 4); }

// A CHD's compressed map, decoded: its hunks' kinds in Huffman codes (chd_huffman.h),
// then each hunk's fields.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A hunk as the map gives it.
struct chd_map_entry {
    uint8_t kind = 0;  // 0 to 3: the header's codecs; CHD_STORED, CHD_SELF, CHD_PARENT
    uint32_t length = 0;
    uint64_t offset = 0;  // in the file; for CHD_SELF the hunk copied; for CHD_PARENT a unit
    uint16_t crc = 0;
};
constexpr uint8_t CHD_STORED = 4, CHD_SELF = 5, CHD_PARENT = 6;

// The entries of `hunks` hunks from the map's bytes after its 16-byte header. False,
// with `why`, when the stream does not hold them or its CRC-16 does not match.
bool decode_chd_map(const uint8_t* stream, uint64_t length, uint64_t hunks, uint64_t first_offset, uint16_t crc,
                    unsigned length_bits, unsigned self_bits, unsigned parent_bits, uint32_t hunk_bytes,
                    uint32_t unit_bytes, std::vector<chd_map_entry>& out, std::string& why);

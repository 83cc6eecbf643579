// Raw CD-ROM sectors as ECMA-130 lays them out, made whole: the sync pattern, the header
// with the sector's address, and for MODE1 and MODE2 form 1 the error detection code
// (EDC) and both layers of Reed-Solomon product code (ECC P and Q), so that a drive or
// an emulator reads the sector without an error.
//
// MODE1 (2,352 bytes):  sync 0-11, header 12-15 (minute, second, frame in BCD, mode),
//                       data 16-2063, EDC over 0-2063 at 2064, 8 zero bytes, ECC P at
//                       2076 (172 bytes), ECC Q at 2248 (104 bytes)
// MODE2 form 1:         sync, header, subheader 16-23 (its 4 bytes twice), data 24-2071,
//                       EDC over 16-2071 at 2072, ECC P and Q as MODE1's, computed with
//                       the header taken as zeros
#pragma once

#include <cstdint>

constexpr uint32_t RAW_SECTOR = 2352;
// A disc's sector numbers start 150 frames (two seconds) after the address 00:00:00.
constexpr uint64_t ADDRESS_OF_SECTOR_0 = 150;

// The sector's address in its header (minute, second, frame, BCD) as a sector number;
// false when the bytes are no BCD address.
bool sector_of_header(const uint8_t* header, uint64_t& sector);

// Makes `raw` (2,352 bytes) the sector numbered `sector` of mode `mode` (1, or 2 for form
// 1) holding `data` (2,048 bytes); for MODE2 `subheader` (4 bytes) is written twice.
void make_raw_sector(uint8_t* raw, uint64_t sector, int mode, const uint8_t* subheader, const uint8_t* data);

// The EDC of `length` bytes (CRC-32 of ECMA-130's polynomial, least significant bit
// first), and the two ECC layers written into a whole MODE1 or MODE2 form 1 sector.
uint32_t sector_edc(const uint8_t* bytes, uint64_t length);
void write_sector_ecc(uint8_t* raw);

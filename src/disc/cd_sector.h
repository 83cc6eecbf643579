// A CD's sectors as ECMA-130 lays them out, the facts that the readers of disc images
// and the writers of new ones share: the sizes of a sector's frame in an image file,
// where its data and its mode lie in it, and raw sectors made whole again: the sync
// pattern, the header with the sector's address, and for MODE1 and MODE2 form 1 the
// error detection code (EDC) and both layers of Reed-Solomon product code (ECC P and Q),
// so that a drive or an emulator reads the sector without an error.
//
// MODE1 (2,352 bytes):  sync 0-11, header 12-15 (minute, second, frame in BCD, mode),
//                       data 16-2063, EDC over 0-2063 at 2064, 8 zero bytes, ECC P at
//                       2076 (172 bytes), ECC Q at 2248 (104 bytes)
// MODE2 form 1:         sync, header, subheader 16-23 (its 4 bytes twice), data 24-2071,
//                       EDC over 16-2071 at 2072, ECC P and Q as MODE1's, computed with
//                       the header taken as zeros
#pragma once

#include <cstdint>

// The bytes a sector takes in an image file: its 2,048 bytes of data alone (an ISO
// image, a drive), MODE2 without its sync and header, the whole raw frame, or the raw
// frame with 96 bytes of subchannel after it.
constexpr uint32_t SECTOR = 2048;
constexpr uint32_t MODE2_FRAME = 2336;
constexpr uint32_t RAW_FRAME = 2352;
constexpr uint32_t SUBCHANNEL_FRAME = 2448;

// In a raw frame: the sync pattern, then the header, whose last byte is the mode; MODE1's
// data follows the header, MODE2's its subheader.
constexpr uint32_t SYNC_LENGTH = 12;
extern const uint8_t SYNC_PATTERN[SYNC_LENGTH];
constexpr uint32_t HEADER_AT = 12;
constexpr uint32_t MODE_AT = 15;
constexpr uint32_t MODE1_DATA_AT = 16;
constexpr uint32_t MODE2_DATA_AT = 24;
// A MODE2 frame without sync and header begins with its subheader.
constexpr uint32_t MODE2_FRAME_DATA_AT = 8;

// Whether the frame of `frame` bytes is one of those above, with its data inside it.
inline bool frames_readable(uint32_t frame, uint32_t data_offset) {
    return (frame == SECTOR || frame == MODE2_FRAME || frame == RAW_FRAME || frame == SUBCHANNEL_FRAME) &&
           data_offset <= frame - SECTOR;
}
// Whether a sector of `frame` bytes carries a header and sync (a raw frame).
inline bool frame_is_raw(uint32_t frame) { return frame == RAW_FRAME || frame == SUBCHANNEL_FRAME; }
// The frame a new image writes for one of `frame` bytes: the subchannel is left out.
inline uint32_t frame_without_subchannel(uint32_t frame) { return frame == SUBCHANNEL_FRAME ? RAW_FRAME : frame; }
// Whether the raw frame's first bytes are the sync pattern and its mode is 1 or 2.
bool is_data_frame(const uint8_t* frame);
// The data's place in a raw frame by its own mode byte: 16 for MODE1, 24 for MODE2.
inline uint32_t data_offset_of_frame(const uint8_t* frame) { return frame[MODE_AT] == 2 ? MODE2_DATA_AT : MODE1_DATA_AT; }
// A disc's sector numbers start 150 frames (two seconds) after the address 00:00:00. A
// header's address has two digits of minutes, so it reaches 99:59:74; an 80-minute CD
// ends at 79:59:74.
constexpr uint64_t ADDRESS_OF_SECTOR_0 = 150;
constexpr uint64_t FRAMES_A_MINUTE = 60 * 75;
constexpr uint64_t LAST_ADDRESSABLE_SECTOR = 100 * FRAMES_A_MINUTE - 1 - ADDRESS_OF_SECTOR_0;
constexpr uint64_t LAST_SECTOR_OF_80_MINUTES = 80 * FRAMES_A_MINUTE - 1 - ADDRESS_OF_SECTOR_0;

// The sector's address in its header (minute, second, frame, BCD) as a sector number;
// false when the bytes are no BCD address.
bool sector_of_header(const uint8_t* header, uint64_t& sector);

// Makes `raw` (RAW_FRAME bytes) the sector numbered `sector` of mode `mode` (1, or 2 for form
// 1) holding `data` (2,048 bytes); for MODE2 `subheader` (4 bytes) is written twice.
void make_raw_sector(uint8_t* raw, uint64_t sector, int mode, const uint8_t* subheader, const uint8_t* data);

// The EDC of `length` bytes (CRC-32 of ECMA-130's polynomial, least significant bit
// first), and the two ECC layers written into a whole MODE1 or MODE2 form 1 sector (by
// the mode its header gives).
uint32_t sector_edc(const uint8_t* bytes, uint64_t length);
void write_sector_ecc(uint8_t* raw);

#include "disc/cd_sector.h"

#include <cstring>

#include "little_endian.h"

namespace {

struct code_tables {
    uint32_t edc[256];
    uint8_t forward[256];   // x times alpha in GF(2^8), x^8 + x^4 + x^3 + x^2 + 1
    uint8_t backward[256];  // the inverse of x -> x times (alpha + 1)
    code_tables() {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t value = i;
            for (int bit = 0; bit < 8; ++bit) value = (value >> 1) ^ (value & 1 ? 0xD8018001u : 0);
            edc[i] = value;
            const uint8_t times_alpha = uint8_t((i << 1) ^ (i & 0x80 ? 0x11D : 0));
            forward[i] = times_alpha;
            backward[i ^ times_alpha] = uint8_t(i);
        }
    }
};

const code_tables& tables() {
    static const code_tables made;
    return made;
}

// One layer of the product code over the 2,236 (P) or 2,340 (Q) bytes from the header
// on, taken as `vectors` vectors of `length` bytes each: vector v starts at byte
// (v / 2) x `start_step` + v % 2 and goes on by `step`, wrapping round the bytes. Two
// parity bytes of each go to `parity` and `parity` + `vectors`.
void product_layer(const uint8_t* from_header, uint32_t vectors, uint32_t length, uint32_t start_step, uint32_t step,
                   uint8_t* parity) {
    const code_tables& t = tables();
    const uint32_t size = vectors * length;
    for (uint32_t v = 0; v < vectors; ++v) {
        uint32_t at = (v >> 1) * start_step + (v & 1);
        uint8_t a = 0, b = 0;
        for (uint32_t k = 0; k < length; ++k) {
            const uint8_t byte = from_header[at];
            at += step;
            if (at >= size) at -= size;
            a ^= byte;
            b ^= byte;
            a = t.forward[a];
        }
        a = t.backward[t.forward[a] ^ b];
        parity[v] = a;
        parity[v + vectors] = uint8_t(a ^ b);
    }
}

uint8_t bcd(uint64_t value) { return uint8_t(value / 10 << 4 | value % 10); }

}  // namespace

const uint8_t SYNC_PATTERN[SYNC_LENGTH] = {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};

bool is_data_frame(const uint8_t* frame) {
    return std::memcmp(frame, SYNC_PATTERN, SYNC_LENGTH) == 0 && (frame[MODE_AT] == 1 || frame[MODE_AT] == 2);
}

bool sector_of_header(const uint8_t* header, uint64_t& sector) {
    uint64_t parts[3];
    for (int i = 0; i < 3; ++i) {
        const uint8_t high = header[i] >> 4, low = header[i] & 0x0F;
        if (high > 9 || low > 9) return false;
        parts[i] = uint64_t(high) * 10 + low;
    }
    if (parts[1] >= 60 || parts[2] >= 75) return false;
    const uint64_t address = (parts[0] * 60 + parts[1]) * 75 + parts[2];
    if (address < ADDRESS_OF_SECTOR_0) return false;
    sector = address - ADDRESS_OF_SECTOR_0;
    return true;
}

uint32_t sector_edc(const uint8_t* bytes, uint64_t length) {
    const code_tables& t = tables();
    uint32_t edc = 0;
    for (uint64_t i = 0; i < length; ++i) edc = (edc >> 8) ^ t.edc[(edc ^ bytes[i]) & 0xFF];
    return edc;
}

void write_sector_ecc(uint8_t* raw) {
    // The ECC of a MODE2 sector does not cover its header: it is reckoned as zeros.
    uint8_t header[4];
    std::memcpy(header, raw + HEADER_AT, 4);
    if (header[3] == 2) std::memset(raw + HEADER_AT, 0, 4);
    product_layer(raw + 12, 86, 24, 2, 86, raw + 2076);
    product_layer(raw + 12, 52, 43, 86, 88, raw + 2248);
    std::memcpy(raw + HEADER_AT, header, 4);
}

void make_raw_sector(uint8_t* raw, uint64_t sector, int mode, const uint8_t* subheader, const uint8_t* data) {
    std::memcpy(raw, SYNC_PATTERN, SYNC_LENGTH);
    const uint64_t address = sector + ADDRESS_OF_SECTOR_0;
    const uint8_t header[4] = {bcd(address / 75 / 60 % 100), bcd(address / 75 % 60), bcd(address % 75), uint8_t(mode)};
    if (mode == 1) {
        std::memcpy(raw + HEADER_AT, header, 4);
        std::memcpy(raw + MODE1_DATA_AT, data, SECTOR);
        put_u32le(raw + 2064, sector_edc(raw, 2064));
        std::memset(raw + 2068, 0, 8);
        write_sector_ecc(raw);
        return;
    }
    std::memcpy(raw + 16, subheader, 4);
    std::memcpy(raw + 20, subheader, 4);
    std::memcpy(raw + MODE2_DATA_AT, data, SECTOR);
    put_u32le(raw + 2072, sector_edc(raw + 16, 2056));
    std::memcpy(raw + HEADER_AT, header, 4);
    write_sector_ecc(raw);
}

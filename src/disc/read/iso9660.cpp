/*
 * Turns ISO 9660 sectors into volume descriptors, directory records and names. A descriptor from
 * read_descriptor_set() tells through root_extent() where its root directory lies and through
 * is_joliet() how record_name() must decode the names in it. The records that record_at() gives
 * point into the caller's sector buffer, so they hold only while that buffer does.
 */
#include "disc/read/iso9660.h"

#include <cstring>

#include "big_endian.h"
#include "little_endian.h"

descriptor_set read_descriptor_set(disc_track& track, uint64_t session, std::vector<volume_descriptor>& out,
                                   uint64_t& bad) {
    out.clear();
    for (uint64_t k = 0; k < iso9660::MOST_DESCRIPTORS; ++k) {
        volume_descriptor descriptor;
        descriptor.sector = session + iso9660::FIRST_DESCRIPTOR + k;
        descriptor.bytes.resize(SECTOR);
        // On failure `out` keeps the descriptors read before this one, and `bad` comes from the
        // sector read.
        if (!read_disc_sectors(track, descriptor.sector, 1, descriptor.bytes.data(), &bad))
            return descriptor_set::unreadable;
        if (std::memcmp(descriptor.bytes.data() + iso9660::STANDARD_ID_AT, iso9660::STANDARD_ID, 5) != 0)
            return k == 0 ? descriptor_set::no_file_system : descriptor_set::unterminated;
        if (descriptor.type() == iso9660::TERMINATOR) return descriptor_set::terminated;
        out.push_back(std::move(descriptor));
    }
    return descriptor_set::unterminated;
}

bool is_joliet(const volume_descriptor& descriptor) {
    const uint8_t* escapes = descriptor.bytes.data() + iso9660::ESCAPES_AT;
    return descriptor.type() == iso9660::SUPPLEMENTARY && escapes[0] == '%' && escapes[1] == '/' &&
           (escapes[2] == '@' || escapes[2] == 'C' || escapes[2] == 'E');
}

bool record_at(const uint8_t* bytes, uint32_t room, uint32_t at, directory_record& out) {
    // Makes sure the fixed fields can be read at all: in a sector of 2,048 bytes, a record at 2020
    // would need bytes up to 2054 and is refused.
    if (at + iso9660::SHORTEST_RECORD > room) return false;
    const uint8_t* r = bytes + at;
    const uint32_t length = r[0], name_length = r[iso9660::NAME_LENGTH_AT];
    // A length of 0, the sector's padding, fails the first test, so a caller cannot tell padding
    // from a damaged record by the result.
    if (length < iso9660::SHORTEST_RECORD || at + length > room || iso9660::NAME_AT + name_length > length) return false;
    out.bytes = r;
    out.at = at;
    out.length = length;
    out.attribute_blocks = r[1];
    out.extent = u32le(r + iso9660::EXTENT_AT);
    out.size = u32le(r + iso9660::SIZE_AT);
    out.flags = r[iso9660::FLAGS_AT];
    out.name_length = name_length;
    out.name = r + iso9660::NAME_AT;
    return true;
}

disc_extent root_extent(const volume_descriptor& descriptor) {
    const uint8_t* root = descriptor.bytes.data() + iso9660::ROOT_RECORD_AT;
    return {u32le(root + iso9660::EXTENT_AT), u32le(root + iso9660::SIZE_AT)};
}

std::string record_name(const directory_record& record, bool joliet) {
    std::string name;
    if (!joliet) {
        name.assign(reinterpret_cast<const char*>(record.name), record.name_length);
    } else {
        for (uint32_t i = 0; i + 1 < record.name_length; i += 2) {
            const uint32_t unit = read_u16be(record.name + i);
            if (unit < 0x80) {
                name.push_back(char(unit));
            } else if (unit < 0x800) {
                // Two UTF-8 bytes carry 5 and 6 bits: 0x00E9 becomes 0xC3 0xA9.
                name.push_back(char(0xC0 | unit >> 6));
                name.push_back(char(0x80 | (unit & 0x3F)));
            } else {
                name.push_back(char(0xE0 | unit >> 12));
                name.push_back(char(0x80 | ((unit >> 6) & 0x3F)));
                name.push_back(char(0x80 | (unit & 0x3F)));
            }
        }
    }
    // Without a ';' find() gives npos, and substr() then keeps the whole name.
    return name.substr(0, name.find(';'));
}

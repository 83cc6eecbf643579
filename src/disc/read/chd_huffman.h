// The Huffman coding of CHD images, as chdman writes it: bits read from the most
// significant of each byte; canonical codes assigned from the longest length down. The
// map's table (16 codes of at most 8 bits) gives its lengths in 4 bits each, 1 escaping
// a repeat; the general codec huff's (256 codes of at most 16 bits) gives its lengths
// through a small table of its own (24 codes of at most 6 bits), with runs.
#pragma once

#include <cstdint>
#include <vector>

class chd_bit_stream {
public:
    chd_bit_stream(const uint8_t* bytes, uint64_t length) : bytes_(bytes), bits_(length * 8) {}
    // Past the end, the stream reads as zeros, and overrun() says so.
    uint32_t peek(unsigned count) const {
        uint32_t value = 0;
        for (unsigned i = 0; i < count; ++i) {
            const uint64_t at = at_ + i;
            value = value << 1 | (at < bits_ ? (bytes_[at / 8] >> (7 - at % 8)) & 1 : 0);
        }
        return value;
    }
    void skip(unsigned count) { at_ += count; }
    uint64_t read(unsigned count) {
        uint64_t value = 0;
        for (unsigned done = 0; done < count;) {
            const unsigned piece = count - done > 24 ? 24 : count - done;
            value = value << piece | peek(piece);
            skip(piece);
            done += piece;
        }
        return value;
    }
    bool overrun() const { return at_ > bits_; }

private:
    const uint8_t* bytes_;
    uint64_t bits_, at_ = 0;
};

// A table of `codes` codes of at most `longest` bits: each code's length, then a lookup
// of `longest` bits to code and length.
class chd_huffman {
public:
    chd_huffman(unsigned codes, unsigned longest)
        : codes_(codes), longest_(longest), lengths_(codes, 0), symbol_(size_t(1) << longest, 0),
          used_(size_t(1) << longest, 0) {}

    // The map's table: 4 bits a length, 1 escaping a length of 1 or a repeat.
    bool read_run_lengths(chd_bit_stream& in) {
        for (unsigned code = 0; code < codes_;) {
            unsigned bits = unsigned(in.read(4));
            if (bits != 1) {
                lengths_[code++] = uint8_t(bits);
                continue;
            }
            bits = unsigned(in.read(4));
            if (bits == 1) {
                lengths_[code++] = 1;
                continue;
            }
            for (unsigned repeat = unsigned(in.read(4)) + 3; repeat > 0; --repeat) {
                if (code >= codes_) return false;
                lengths_[code++] = uint8_t(bits);
            }
        }
        return !in.overrun() && build();
    }

    // huff's table: the lengths of a small table, then this one's lengths in its codes
    // (a code's value less one; 0 a run of the last length, of 2 to 8 or more).
    bool read_coded_lengths(chd_bit_stream& in) {
        chd_huffman small(24, 6);
        small.lengths_[0] = uint8_t(in.read(3));
        const unsigned start = unsigned(in.read(3)) + 1;
        unsigned count = 0;
        for (unsigned index = 1; index < 24; ++index) {
            if (index < start || count == 7) {
                small.lengths_[index] = 0;
            } else {
                count = unsigned(in.read(3));
                small.lengths_[index] = uint8_t(count == 7 ? 0 : count);
            }
        }
        if (in.overrun() || !small.build()) return false;
        unsigned run_bits = 0;
        for (unsigned rest = codes_ - 9; rest != 0; rest >>= 1) ++run_bits;
        uint8_t last = 0;
        unsigned code = 0;
        while (code < codes_) {
            uint16_t value = 0;
            if (!small.decode(in, value) || in.overrun()) return false;
            if (value != 0) {
                lengths_[code++] = last = uint8_t(value - 1);
                continue;
            }
            uint64_t run = in.read(3) + 2;
            if (run == 7 + 2) run += in.read(run_bits);
            for (; run != 0 && code < codes_; --run) lengths_[code++] = last;
        }
        return !in.overrun() && build();
    }

    // One code; false where the bits begin none.
    bool decode(chd_bit_stream& in, uint16_t& out) const {
        const uint32_t v = in.peek(longest_);
        if (!used_[v]) return false;
        in.skip(used_[v]);
        out = symbol_[v];
        return true;
    }

private:
    // Canonical codes, the longest first; then every `longest`-bit value that begins
    // with a code, mapped to it. False for lengths that make no such codes.
    bool build() {
        std::vector<uint32_t> start(longest_ + 1, 0), count(longest_ + 1, 0);
        for (unsigned c = 0; c < codes_; ++c) {
            if (lengths_[c] > longest_) return false;
            ++count[lengths_[c]];
        }
        uint32_t next = 0;
        for (unsigned length = longest_; length > 0; --length) {
            const uint32_t sum = next + count[length];
            if (length != 1 && sum % 2) return false;
            start[length] = next;
            next = sum / 2;
        }
        for (unsigned c = 0; c < codes_; ++c) {
            const unsigned length = lengths_[c];
            if (!length) continue;
            const uint32_t code = start[length]++;
            const uint64_t first = uint64_t(code) << (longest_ - length), last = uint64_t(code + 1) << (longest_ - length);
            if (last > (uint64_t(1) << longest_)) return false;
            for (uint64_t v = first; v < last; ++v) {
                symbol_[size_t(v)] = uint16_t(c);
                used_[size_t(v)] = uint8_t(length);
            }
        }
        return true;
    }

    unsigned codes_, longest_;
    std::vector<uint8_t> lengths_;
    std::vector<uint16_t> symbol_;
    std::vector<uint8_t> used_;
};

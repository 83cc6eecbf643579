// What the archive is read from: a file of the local file system, or a file inside a
// disc image. The archive's reader knows only this; the medium's reader provides it.
#pragma once

#include <cstdint>
#include <string>

// Why a read failed: the system's error number, or for a file on a disc the first sector
// of the disc that could not be read.
struct read_failure {
    unsigned long error = 0;
    bool sector_known = false;
    uint64_t sector = 0;
};

class byte_source {
public:
    // Up to `length` bytes from `offset` into `out`: fewer than asked only at the end, -1
    // on a read error, said by failure().
    virtual int64_t read(uint64_t offset, uint8_t* out, uint32_t length) = 0;

    uint64_t length() const { return length_; }   // its size in bytes
    // The bytes of it the medium holds: length(), but for a file of a disc image cut short,
    // where the image ends first.
    uint64_t present() const { return present_; }
    const char* name() const { return name_.c_str(); }  // its real path, for the messages
    const read_failure& failure() const { return failure_; }

protected:
    ~byte_source() = default;
    uint64_t length_ = 0, present_ = 0;
    std::string name_;
    read_failure failure_;
};

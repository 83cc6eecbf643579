// An archive held in memory: the few records of a sheet or a portrait that tivoka-pack
// decodes on their own, to see what a change to them shows.
#pragma once

#include <cstring>
#include <string>

#include "byte_source.h"

class memory_source final : public byte_source {
public:
    memory_source(const uint8_t* bytes, uint64_t length, const std::string& name) : bytes_(bytes) {
        length_ = present_ = length;
        name_ = name;
    }
    int64_t read(uint64_t offset, uint8_t* out, uint32_t length) override {
        if (offset >= length_) return 0;
        const uint64_t count = length_ - offset < length ? length_ - offset : length;
        std::memcpy(out, bytes_ + offset, size_t(count));
        return int64_t(count);
    }

private:
    const uint8_t* bytes_;
};

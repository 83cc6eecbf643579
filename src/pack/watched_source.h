// The original as tivoka-pack reads it: each read passed on and its first failure kept,
// so that the run stops on it whichever part of the work met it.
#pragma once

#include "byte_source.h"

class watched_source final : public byte_source {
public:
    explicit watched_source(byte_source& source) : source_(source) {
        length_ = source.length();
        present_ = source.present();
        name_ = source.name();
    }
    int64_t read(uint64_t offset, uint8_t* out, uint32_t length) override {
        const int64_t got = source_.read(offset, out, length);
        if (got < 0 && !failed_) {
            failed_ = true;
            failure_ = source_.failure();
        }
        return got;
    }
    bool failed() const { return failed_; }

private:
    byte_source& source_;
    bool failed_ = false;
};

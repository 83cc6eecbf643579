// A byte source written to a file as it is read, a mebibyte at a time, so that no file
// tivoka-pack writes is ever held whole.
#pragma once

#include <cstdint>
#include <vector>

#include "byte_source.h"
#include "platform/input_file.h"
#include "platform/output_file.h"

// The archive as a file of its own, copied whole: by the system where it can.
class file_copy_content final : public file_content {
public:
    explicit file_copy_content(const input_file& file) : file_(file) {}
    bool write(file_sink& sink) override {
        constexpr unsigned long UNSET = ~0ul;
        unsigned long error = UNSET;
        if (sink.copy_from(file_, 0, file_.length, &error)) return true;
        read_failed = error != UNSET;
        read_error = read_failed ? error : 0;
        return false;
    }
    bool read_failed = false;     // the file could not be read (rather than the sink refusing)
    unsigned long read_error = 0; // the system's error then, 0 when the file ends first

private:
    const input_file& file_;
};

class source_content final : public file_content {
public:
    explicit source_content(byte_source& source) : source_(source) {}
    // False when the source cannot be read or ends early (a watched_source says which),
    // or when the sink refuses bytes.
    bool write(file_sink& sink) override;

private:
    byte_source& source_;
};

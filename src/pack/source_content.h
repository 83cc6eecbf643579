// A byte source written to a file as it is read, a mebibyte at a time, so that no file
// tivoka-pack writes is ever held whole.
#pragma once

#include <cstdint>
#include <vector>

#include "byte_source.h"
#include "platform/output_file.h"

class source_content final : public file_content {
public:
    explicit source_content(byte_source& source) : source_(source) {}
    // False when the source cannot be read (its failure() says why) or ends early, or
    // when the sink refuses bytes.
    bool write(file_sink& sink) override;
    // Whether the source failed, rather than the sink.
    bool source_failed() const { return source_failed_; }

private:
    byte_source& source_;
    bool source_failed_ = false;
};

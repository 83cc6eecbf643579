// The archive as a file of the local file system.
#pragma once

#include <string>

#include "byte_source.h"
#include "platform/input_file.h"

class file_source final : public byte_source {
public:
    file_source() = default;
    file_source(const file_source&) = delete;
    file_source& operator=(const file_source&) = delete;
    ~file_source() { close(); }

    // Opens `path`, which must be a regular file or a block device.
    bool open(const std::string& path, open_failure& failure);
    void close();
    int64_t read(uint64_t offset, uint8_t* out, uint32_t length) override;
    const input_file& file() const { return file_; }

private:
    input_file file_;
};

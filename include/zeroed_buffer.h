// A block of zeroed memory, owned. calloc rather than new[] or a vector: the system
// hands out zero pages that cost nothing until they are written, so a buffer sized for
// the largest picture costs only what the pictures use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

class zeroed_buffer {
public:
    zeroed_buffer() = default;
    zeroed_buffer(const zeroed_buffer&) = delete;
    zeroed_buffer& operator=(const zeroed_buffer&) = delete;
    ~zeroed_buffer() { release(); }

    // False when there is no memory for it.
    bool allocate(size_t size) {
        release();
        data_ = static_cast<uint8_t*>(std::calloc(size, 1));
        size_ = data_ ? size : 0;
        return data_ != nullptr;
    }
    void release() {
        std::free(data_);
        data_ = nullptr;
        size_ = 0;
    }
    uint8_t* data() const { return data_; }
    size_t size() const { return size_; }

private:
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

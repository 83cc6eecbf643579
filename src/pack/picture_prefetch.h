// The pictures given, read on other cores ahead of the walk that compares them, as many
// as a bounded window holds, and handed over in the order given: a PNG file decoded
// there too, a BMP file left as its bytes (most are tivoka's own files, which the walk
// knows by their bytes alone). What is handed over, and so everything said, is the same
// whatever the number of cores.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bitmap/user_picture.h"
#include "pack/inputs.h"

struct fetched_picture {
    bool read = false;           // its bytes were read: else `why`
    std::vector<uint8_t> bytes;  // its first `length` bytes are the file's (the room is reused)
    size_t length = 0;
    bool decoded = false;        // a PNG file: decoded (`picture`), or refused (`why`)
    bool decode_failed = false;
    user_picture picture;
    std::string why;
};

class picture_prefetch {
public:
    // Reads `given`'s files in their order on `jobs` cores (1: as they are asked for).
    picture_prefetch(const std::vector<given_picture>& given, unsigned jobs);
    ~picture_prefetch();
    picture_prefetch(const picture_prefetch&) = delete;
    picture_prefetch& operator=(const picture_prefetch&) = delete;

    // The i-th picture, i taken in order: it stays until the next call.
    fetched_picture& take(size_t i);

private:
    void work();
    void fetch(size_t i, fetched_picture& out) const;

    const std::vector<given_picture>& given_;
    std::vector<std::thread> workers_;
    std::mutex lock_;
    std::condition_variable ready_one_, room_;  // a picture is ready; the window has room
    std::deque<fetched_picture> window_;  // pictures [first_, first_ + window_.size())
    std::vector<bool> ready_;
    size_t first_ = 0, next_ = 0, most_ = 0;
    bool stopping_ = false;
    fetched_picture current_;
    std::vector<std::vector<uint8_t>> spare_;  // buffers of pictures done with
};

// A picture file read whole into the first `length` bytes of `bytes` (grown as needed):
// false, with `why`, when it cannot be, or is longer than any picture's file.
bool read_picture_bytes(const std::string& path, std::vector<uint8_t>& bytes, size_t& length, std::string& why);

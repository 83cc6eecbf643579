// PNG files on every core (-j N). The pass itself stays one, in entry order, and says
// and publishes everything as with one core: when it comes to write a PNG file, it
// takes the file already encoded. A second reading of the archive, one entry after
// another ahead of the pass, draws the same pictures from buffers of its own and hands
// them to workers that filter and deflate them; the pass checks that each is the very
// picture it is about to write (entry, frame and every byte), and where one is not (a
// read that failed the one way and not the other), it stops the others and encodes the
// rest itself. A bounded ring of slots keeps a few pictures in flight per worker.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "bitmap/png_file.h"
#include "byte_source.h"
#include "picture.h"
#include "zeroed_buffer.h"

struct pass_settings;

// The archive read under a lock, so that the pass and the reading ahead of it may share
// it (a disc's reader keeps a buffer of its own).
class locked_source final : public byte_source {
public:
    locked_source(byte_source& inner, std::mutex& lock);
    int64_t read(uint64_t offset, uint8_t* out, uint32_t length) override;

private:
    byte_source& inner_;
    std::mutex& lock_;
};

class png_pipeline {
public:
    png_pipeline() = default;
    png_pipeline(const png_pipeline&) = delete;
    png_pipeline& operator=(const png_pipeline&) = delete;
    ~png_pipeline() { stop(); }

    // The source the pass reads through once the pipeline runs.
    byte_source& source_for_the_pass() { return *pass_source_; }
    // Makes ready `workers` threads and the reading ahead; false when there is no memory
    // for their buffers (the pass then encodes every file itself).
    bool start(const pass_settings& settings, byte_source& archive, unsigned workers);
    // Entry n's picture `frame`, encoded: true, with the file's bytes (length 0: it did
    // not fit the file's room), when the next one ready is this very picture; false
    // when it is not, and from then on for every call.
    bool take(int n, int frame, const picture& p, const uint8_t*& file, uint64_t& length);
    // The picture taken is published: its slot is free again.
    void release();
    void stop();
    bool running() const { return running_; }

private:
    struct slot {
        enum class state { free, queued, encoding, done } now = state::free;
        int n = 0, frame = 0;
        picture pic;
        zeroed_buffer pixels;
        uint8_t palette[512] = {};
        zeroed_buffer file;
        uint64_t length = 0;
    };

    void read_ahead(bool frames);
    bool submit(int n, int frame, const picture& p);
    void work(unsigned w);

    std::mutex read_lock_;
    std::unique_ptr<locked_source> pass_source_, reader_source_;

    std::mutex lock_;
    std::condition_variable slot_freed_, slot_queued_, slot_done_;
    std::unique_ptr<slot[]> slots_;
    size_t slot_count_ = 0;
    uint64_t filled_ = 0, taken_ = 0;  // slots filled and taken, in order; the ring's index is modulo
    bool finished_ = false, stopping_ = false, running_ = false;
    std::thread reader_;
    std::vector<std::thread> workers_;
    std::vector<std::unique_ptr<png_encoder>> encoders_;
};

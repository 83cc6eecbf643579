// PNG files on every core (-j N), as a parallel compressor does it: the pass decodes
// each entry once and hands its steps here in order; each picture to be written is
// copied into a slot, which a worker filters and deflates; the pass carries the steps
// out strictly in their order, each picture's once its file is encoded, so that every
// line said and every byte written are those of one core, a file that cannot be written
// included (the steps after it are dropped, as one core never reaches them). A bounded
// ring of slots keeps a few pictures in flight for each worker; a pass that would wait
// for one encodes a queued picture itself meanwhile.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "bitmap/png_file.h"
#include "run/pass_state.h"
#include "zeroed_buffer.h"

class png_pipeline {
public:
    explicit png_pipeline(pass_state& state) : state_(state) {}
    png_pipeline(const png_pipeline&) = delete;
    png_pipeline& operator=(const png_pipeline&) = delete;
    ~png_pipeline() { stop(); }

    // Makes ready `workers` threads with their slots; false when there is no memory or
    // no thread for them (the pass then encodes every file itself).
    bool start(unsigned workers);
    // The next step, carried out in its turn; false once a step could not be.
    bool put(const pass_step& step);
    // Carries out every step left, in order.
    void finish();

private:
    struct slot {
        enum class state { free, queued, encoding, done } now = state::free;
        picture pic;
        zeroed_buffer pixels;
        uint8_t palette[PALETTE_TABLE_SIZE] = {};
        zeroed_buffer file;
        uint64_t length = 0;
    };
    struct waiting {
        pass_step step;
        slot* encoding = nullptr;     // a picture's slot, until its file is carried out
        std::vector<uint8_t> bytes;   // an animation's file, which the pass builds anew for the next
    };

    slot* free_slot();
    // Carries out the steps at the head of the queue that are ready; with `wait`, waits
    // for the head's file first. False once a step could not be carried out.
    bool carry_out_ready(bool wait);
    slot* queued_slot();  // with the lock held
    // Encodes a queued slot's picture, the lock released meanwhile.
    void encode(slot& next, png_encoder& encoder, std::unique_lock<std::mutex>& held);
    void work(unsigned w);
    void stop();

    pass_state& state_;
    std::mutex lock_;
    std::condition_variable slot_queued_, slot_done_;
    std::unique_ptr<slot[]> slots_;
    size_t slot_count_ = 0;
    std::deque<waiting> queue_;  // the steps not yet carried out, in order
    bool stopping_ = false, failed_ = false;
    std::vector<std::thread> workers_;
    std::vector<std::unique_ptr<png_encoder>> encoders_;
};

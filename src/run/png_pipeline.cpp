#include "run/png_pipeline.h"

#include <cstring>
#include <new>
#include <system_error>

#include "archive/standard_record.h"
#include "bitmap/bmp_file.h"
#include "run/entry_output.h"
#include "platform/worker_threads.h"

bool png_pipeline::start(unsigned workers) {
    // A few pictures in flight for each worker: enough that none waits for the pass.
    // Without memory or threads for them, the pass encodes every file itself.
    slot_count_ = 2 * size_t(workers) + 2;
    slots_.reset(new (std::nothrow) slot[slot_count_]);
    if (!slots_) return false;
    for (size_t i = 0; i < slot_count_; ++i)
        if (slot& s = slots_[i]; !s.pixels.allocate(PIXEL_BUFFER_SIZE) ||
                                 !s.file.allocate(size_t(bitmap_file_capacity(PIXEL_BUFFER_SIZE))))
            return false;
    for (unsigned w = 0; w < workers; ++w) {
        encoders_.emplace_back(new (std::nothrow) png_encoder);
        if (!encoders_.back() || !prepare_png_encoder(*encoders_.back(), PIXEL_BUFFER_SIZE)) return false;
    }
    try {
        new_threads_take_no_signals main_thread_alone;
        for (unsigned w = 0; w < workers; ++w) workers_.emplace_back([this, w] { work(w); });
    } catch (const std::system_error&) {
        stop();  // the system would start no more threads
        return false;
    }
    return true;
}

png_pipeline::slot* png_pipeline::free_slot() {
    for (;;) {
        {
            std::lock_guard<std::mutex> held(lock_);
            for (size_t i = 0; i < slot_count_; ++i)
                if (slots_[i].now == slot::state::free) return &slots_[i];
        }
        // Every slot is in flight: the head of the queue holds one, and frees it once
        // carried out.
        if (!carry_out_ready(true)) return nullptr;
    }
}

bool png_pipeline::put(const pass_step& step) {
    if (failed_) return false;
    waiting next;
    next.step = step;
    const picture& p = step.image;
    if (step.kind == step_kind::picture && p.width != 0 && p.height != 0) {
        // A picture without pixels has no file to encode: the pass says so in its turn.
        slot* s = free_slot();
        if (!s) return false;
        const uint64_t area = uint64_t(p.width) * p.height;
        std::memcpy(s->pixels.data(), p.pixels, size_t(pixel_buffer_bytes(p.form, area)));
        std::memcpy(s->palette, p.palette, 2 * size_t(p.palette_size));
        s->pic = p;
        s->pic.pixels = s->pixels.data();
        s->pic.palette = s->palette;
        next.encoding = s;
        next.step.image = s->pic;
        std::lock_guard<std::mutex> held(lock_);
        s->now = slot::state::queued;
        slot_queued_.notify_one();
    } else if (step.kind == step_kind::animation) {
        next.bytes.assign(step.bytes, step.bytes + step.length);
    }
    queue_.push_back(std::move(next));
    return carry_out_ready(false);
}

bool png_pipeline::carry_out_ready(bool wait) {
    while (!failed_ && !queue_.empty()) {
        waiting& head = queue_.front();
        if (slot* s = head.encoding) {
            std::unique_lock<std::mutex> held(lock_);
            if (s->now != slot::state::done && !wait) return true;
            // Rather than wait for the workers, the pass encodes what is queued itself,
            // the head's picture first.
            while (s->now != slot::state::done) {
                slot* next = s->now == slot::state::queued ? s : queued_slot();
                if (next) encode(*next, state_.output.png, held);
                else slot_done_.wait(held);
            }
            head.step.bytes = s->file.data();
            head.step.length = s->length;
            head.step.encoded = true;
        } else if (head.step.kind == step_kind::animation) {
            head.step.bytes = head.bytes.data();
        }
        failed_ = !carry_out(state_, head.step);
        if (head.encoding) {
            std::lock_guard<std::mutex> held(lock_);
            head.encoding->now = slot::state::free;
        }
        queue_.pop_front();
        wait = false;
    }
    if (failed_) {
        // The steps after a file that could not be written are never reached.
        std::lock_guard<std::mutex> held(lock_);
        for (waiting& w : queue_)
            if (w.encoding && w.encoding->now != slot::state::encoding) w.encoding->now = slot::state::free;
        queue_.clear();
    }
    return !failed_;
}

void png_pipeline::finish() {
    while (!failed_ && !queue_.empty()) carry_out_ready(true);
    stop();
}

png_pipeline::slot* png_pipeline::queued_slot() {
    for (size_t i = 0; i < slot_count_; ++i)
        if (slots_[i].now == slot::state::queued) return &slots_[i];
    return nullptr;
}

void png_pipeline::encode(slot& next, png_encoder& encoder, std::unique_lock<std::mutex>& held) {
    next.now = slot::state::encoding;
    held.unlock();
    next.length = encode_png(encoder, next.pic, next.file.data(), next.file.size());
    held.lock();
    next.now = slot::state::done;
    slot_done_.notify_all();
}

void png_pipeline::work(unsigned w) {
    std::unique_lock<std::mutex> held(lock_);
    for (;;) {
        slot* next = nullptr;
        slot_queued_.wait(held, [&] { return stopping_ || (next = queued_slot()) != nullptr; });
        if (stopping_) return;
        encode(*next, *encoders_[w], held);
    }
}

void png_pipeline::stop() {
    {
        std::lock_guard<std::mutex> held(lock_);
        stopping_ = true;
        slot_queued_.notify_all();
    }
    for (std::thread& worker : workers_) worker.join();
    workers_.clear();
}

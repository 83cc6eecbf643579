#include "run/png_pipeline.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <system_error>

#include "archive/buffers.h"
#include "archive/container.h"
#include "archive/decode_entry.h"
#include "archive/frames.h"
#include "bitmap/bmp_file.h"
#include "run/frame_hash.h"
#include "run/pass.h"

namespace {

// The bytes of the pixel buffer a picture's encoding reads.
uint64_t pixel_bytes_of(const picture& p) {
    const uint64_t area = uint64_t(p.width) * p.height;
    switch (p.form) {
    case picture_form::direct: return 3 * area;
    case picture_form::palette_4: return (area + 1) / 2;
    default: return area;
    }
}

}  // namespace

locked_source::locked_source(byte_source& inner, std::mutex& lock) : inner_(inner), lock_(lock) {
    length_ = inner.length();
    present_ = inner.present();
    name_ = inner.name();
}

int64_t locked_source::read(uint64_t offset, uint8_t* out, uint32_t length) {
    std::lock_guard<std::mutex> held(lock_);
    const int64_t got = inner_.read(offset, out, length);
    if (got < 0) std::memcpy(reason_, inner_.reason(), sizeof reason_);
    return got;
}

bool png_pipeline::start(const pass_settings& settings, byte_source& archive, unsigned workers) {
    // A few pictures in flight for each worker: enough that none waits for the pass.
    // Without memory or threads for them, the pass encodes every file itself.
    slot_count_ = 2 * size_t(workers) + 2;
    slots_.reset(new (std::nothrow) slot[slot_count_]);
    if (!slots_) return false;
    for (size_t i = 0; i < slot_count_; ++i)
        if (slot& s = slots_[i]; !s.pixels.allocate(PIXEL_BUFFER_SIZE) || !s.file.allocate(size_t(bitmap_file_capacity(PIXEL_BUFFER_SIZE))))
            return false;
    for (unsigned w = 0; w < workers; ++w) {
        encoders_.emplace_back(new (std::nothrow) png_encoder);
        if (!encoders_.back() || !prepare_png_encoder(*encoders_.back(), PIXEL_BUFFER_SIZE)) return false;
    }
    pass_source_ = std::make_unique<locked_source>(archive, read_lock_);
    reader_source_ = std::make_unique<locked_source>(archive, read_lock_);
    running_ = true;
    try {
        for (unsigned w = 0; w < workers; ++w) workers_.emplace_back([this, w] { work(w); });
        reader_ = std::thread([this, frames = settings.frames] { read_ahead(frames); });
    } catch (const std::system_error&) {
        stop();  // the system would start no more threads
        return false;
    }
    return true;
}

// The pictures the pass will write as files, in its order: each entry's own, then with
// --frames each frame that differs from every picture before it. Pictures without pixels
// have no PNG file.
void png_pipeline::read_ahead(bool frames) {
    archive_buffers buffers;
    zeroed_buffer canvas;
    decoded_entry entry;
    frame_hashes seen;
    bool ready = allocate_buffers(buffers, frames) && (!frames || canvas.allocate(PIXEL_BUFFER_SIZE)) &&
                 load_index(buffers, *reader_source_) == index_load::loaded;
    for (int n = 0; ready && n < ENTRY_COUNT; ++n) {
        decode_entry(buffers, *reader_source_, n, entry);
        if (entry.status != entry_status::picture) continue;
        const picture& image = entry.image;
        if (image.width == 0 || image.height == 0) continue;
        if (!submit(n, 0, image)) break;
        if (!frames || !entry.frames.any()) continue;
        seen.start(image);
        picture frame = image;
        frame.pixels = canvas.data();
        for (uint32_t f = 1; ready && draw_frame(buffers, entry.frames, f, canvas.data()); ++f)
            if (seen.is_new(frame)) ready = submit(n, int(f), frame);
    }
    std::lock_guard<std::mutex> held(lock_);
    finished_ = true;
    slot_done_.notify_all();
}

bool png_pipeline::submit(int n, int frame, const picture& p) {
    std::unique_lock<std::mutex> held(lock_);
    slot& s = slots_[filled_ % slot_count_];
    slot_freed_.wait(held, [&] { return stopping_ || s.now == slot::state::free; });
    if (stopping_) return false;
    held.unlock();
    s.n = n;
    s.frame = frame;
    std::memcpy(s.pixels.data(), p.pixels, size_t(pixel_bytes_of(p)));
    std::memcpy(s.palette, p.palette, 2 * size_t(p.palette_size));
    s.pic = p;
    s.pic.pixels = s.pixels.data();
    s.pic.palette = s.palette;
    held.lock();
    s.now = slot::state::queued;
    ++filled_;
    slot_queued_.notify_one();
    return true;
}

void png_pipeline::work(unsigned w) {
    png_encoder& encoder = *encoders_[w];
    std::unique_lock<std::mutex> held(lock_);
    for (;;) {
        slot* next = nullptr;
        slot_queued_.wait(held, [&] {
            if (stopping_) return true;
            for (uint64_t i = taken_; i < filled_ && !next; ++i)
                if (slots_[i % slot_count_].now == slot::state::queued) next = &slots_[i % slot_count_];
            return next != nullptr;
        });
        if (stopping_) return;
        next->now = slot::state::encoding;
        held.unlock();
        next->length = encode_png(encoder, next->pic, next->file.data(), next->file.size());
        held.lock();
        next->now = slot::state::done;
        slot_done_.notify_all();
    }
}

bool png_pipeline::take(int n, int frame, const picture& p, const uint8_t*& file, uint64_t& length) {
    if (!running_) return false;
    std::unique_lock<std::mutex> held(lock_);
    slot& s = slots_[taken_ % slot_count_];
    slot_done_.wait(held, [&] { return (taken_ < filled_ && s.now == slot::state::done) || (finished_ && taken_ == filled_); });
    const bool ready = taken_ < filled_ && s.now == slot::state::done;
    held.unlock();
    const bool same = ready && s.n == n && s.frame == frame && s.pic.width == p.width && s.pic.height == p.height &&
                      s.pic.form == p.form && s.pic.palette_size == p.palette_size &&
                      std::memcmp(s.palette, p.palette, 2 * size_t(p.palette_size)) == 0 &&
                      std::memcmp(s.pixels.data(), p.pixels, size_t(pixel_bytes_of(p))) == 0;
    if (!same) {
        stop();
        return false;
    }
    file = s.file.data();
    length = s.length;
    return true;
}

void png_pipeline::release() {
    std::lock_guard<std::mutex> held(lock_);
    slots_[taken_ % slot_count_].now = slot::state::free;
    ++taken_;
    slot_freed_.notify_all();
}

void png_pipeline::stop() {
    {
        std::lock_guard<std::mutex> held(lock_);
        if (!running_ && workers_.empty() && !reader_.joinable()) return;
        stopping_ = true;
        running_ = false;
        slot_freed_.notify_all();
        slot_queued_.notify_all();
        slot_done_.notify_all();
    }
    if (reader_.joinable()) reader_.join();
    for (std::thread& worker : workers_) worker.join();
    workers_.clear();
}

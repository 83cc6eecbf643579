/*
 * Reads picture files ahead of their use and hands them over in order. Workers claim the next
 * index under the lock, read and decode without it, and put the result in a sliding window from
 * which take() moves it. Freed places wake workers, and finished buffers go back to them through
 * spare_.
 */
#include "pack/picture_prefetch.h"

#include <algorithm>

#include "archive/format.h"
#include "bitmap/picture_reader.h"
#include "bitmap/user_png.h"
#include "platform/input_file.h"
#include "platform/worker_threads.h"

bool read_picture_bytes(const std::string& path, std::vector<uint8_t>& bytes, size_t& length, std::string& why) {
    input_file file;
    open_failure failure;
    if (!open_input_file(path, file, failure)) {
        why = failure.kind.empty() ? system_error_text(failure.error) : failure.kind;
        return false;
    }
    bool read = false;
    if (file.length > LARGEST_PICTURE_FILE) {
        why = too_long_for_a_picture(file.length);
    } else {
        length = size_t(file.length);
        // The buffer grows but does not shrink, so length and not bytes.size() gives the file's
        // size.
        if (bytes.size() < length) bytes.resize(length);
        unsigned long error = 0;
        read = read_at(file, 0, bytes.data(), length, &error) == int64_t(length);
        if (!read) why = error ? system_error_text(error) : "it changed while it was read";
    }
    close_input_file(file);
    return read;
}

picture_prefetch::picture_prefetch(const std::vector<given_picture>& given, unsigned jobs) : given_(given) {
    if (jobs <= 1) return;
    // Set before the threads start, as they read it: 4 jobs make a window of 16 pictures.
    most_ = 4 * size_t(jobs);
    new_threads_take_no_signals main_thread_alone;
    for (unsigned k = 0; k < jobs; ++k) workers_.emplace_back([this] { work(); });
}

picture_prefetch::~picture_prefetch() {
    {
        // Set under the lock, so that a worker about to wait cannot miss the wake-up.
        std::lock_guard<std::mutex> held(lock_);
        stopping_ = true;
    }
    room_.notify_all();
    for (std::thread& worker : workers_) worker.join();
}

void picture_prefetch::fetch(size_t i, fetched_picture& out) const {
    // The buffer is put aside while every other field is reset, so its memory is reused.
    std::vector<uint8_t> bytes = std::move(out.bytes);
    out = fetched_picture();
    out.bytes = std::move(bytes);
    out.read = read_picture_bytes(given_[i].path, out.bytes, out.length, out.why);
    if (!out.read || !is_png_file(out.bytes.data(), out.length)) return;
    out.decoded = read_user_picture(out.bytes.data(), out.length, LARGEST_PICTURE_AREA, out.picture, out.why);
    out.decode_failed = !out.decoded;
}

void picture_prefetch::work() {
    std::unique_lock<std::mutex> held(lock_);
    for (;;) {
        room_.wait(held, [this] { return stopping_ || (next_ < given_.size() && next_ < first_ + most_); });
        if (stopping_) return;
        const size_t i = next_++;
        // With first_ 3 and i 5, the window needs 5 - 3 + 1 = 3 places.
        if (window_.size() < i - first_ + 1) {
            window_.resize(i - first_ + 1);
            ready_.resize(window_.size(), false);
        }
        fetched_picture made;
        if (!spare_.empty()) {
            made.bytes = std::move(spare_.back());
            spare_.pop_back();
        }
        held.unlock();
        fetch(i, made);
        held.lock();
        // first_ may have moved during the fetch, so the place is worked out again. It still
        // exists, because take() drops no place before it is ready.
        window_[i - first_] = std::move(made);
        ready_[i - first_] = true;
        ready_one_.notify_one();
    }
}

// With workers, i must be greater at each call and below the number of pictures: a taken place is
// left empty, and a picture past the end would be waited for forever.
fetched_picture& picture_prefetch::take(size_t i) {
    if (workers_.empty()) {
        fetch(i, current_);
        return current_;
    }
    std::unique_lock<std::mutex> held(lock_);
    // The pictures before it are done with (or passed over, refused unread).
    const size_t freed_from = first_;
    while (first_ < i) {
        // Nothing is claimed, so the skipped pictures are not read.
        if (window_.empty()) {
            first_ = i;
            next_ = std::max(next_, i);
            break;
        }
        ready_one_.wait(held, [this] { return bool(ready_.front()); });
        window_.pop_front();
        ready_.erase(ready_.begin());
        ++first_;
    }
    for (size_t k = freed_from; k < first_; ++k) room_.notify_one();
    ready_one_.wait(held, [&] { return i < first_ + window_.size() && ready_[i - first_]; });
    if (!current_.bytes.empty()) spare_.push_back(std::move(current_.bytes));
    current_ = std::move(window_[i - first_]);
    return current_;
}

// The one walk of the archive: its header and index, then entry after entry in order,
// each decoded into the buffers, with what it is (kind, status), what is said of it (as
// data), its picture and its other frames. The pass, the listing, the gallery and
// tivoka-pack's edits and proof all read the archive through this.
#pragma once

#include <cstdint>

#include "archive/buffers.h"
#include "archive/container.h"
#include "archive/decode_entry.h"
#include "byte_source.h"

class archive_walk {
public:
    archive_walk(archive_buffers& buffers, byte_source& archive) : buffers_(buffers), archive_(archive) {}
    archive_walk(const archive_walk&) = delete;
    archive_walk& operator=(const archive_walk&) = delete;

    // The header and the index; the entries follow from entry 0.
    index_load begin();
    // The next entry, decoded: false once every entry has been.
    bool next();
    // Entry n, decoded out of its turn (the residue is whatever the buffers hold); the
    // walk goes on after it.
    void decode(int n);

    const decoded_entry& entry() const { return entry_; }
    // Frame f (from 1 on) of the current entry onto `canvas`, a buffer of the pixel
    // buffer's size: false when it, and every frame after it, is not there.
    bool draw_frame(uint32_t f, uint8_t* canvas) const { return ::draw_frame(buffers_, entry_.frames, f, canvas); }
    const archive_buffers& buffers() const { return buffers_; }
    byte_source& archive() const { return archive_; }

private:
    archive_buffers& buffers_;
    byte_source& archive_;
    decoded_entry entry_;
    int next_ = 0;
};

#include "archive/frames.h"

#include <cstring>

#include "archive/blit.h"

namespace {

bool draw_sheet_frame(const archive_buffers& buffers, const sheet_layout& sheet, uint64_t length, uint32_t f,
                      uint8_t* canvas) {
    const uint8_t* record = buffers.record.data();
    for (int p = 0; p < 2; ++p) {
        const uint64_t bytes = sheet.part[p].frame_bytes();
        if (bytes && sheet.frame_offset(p, f + 1) > length) return false;
    }
    std::memcpy(canvas, record + SHEET_BASE_OFFSET, size_t(sheet.base_bytes()));
    for (int p = 0; p < 2; ++p)
        blit_transparent(canvas, SHEET_WIDTH, record + sheet.frame_offset(p, f), sheet.part[p]);
    return true;
}

bool draw_portrait_frame(const archive_buffers& buffers, const portrait_layout& portrait, uint64_t length,
                         uint32_t f, uint8_t* canvas) {
    const uint8_t* record = buffers.record.data();
    const uint64_t part1 = portrait.part[0].frame_bytes();
    if (portrait.part_offset[0] + part1 * (f + 1) > length) return false;
    std::memcpy(canvas, buffers.portrait_base.data(), size_t(portrait.base_bytes()));
    blit_transparent(canvas, portrait.width, record + portrait.part_offset[0] + part1 * f, portrait.part[0]);
    blit_transparent(canvas, portrait.width, record + portrait.part_offset[1], portrait.part[1]);
    return true;
}

}  // namespace

bool draw_frame(const archive_buffers& buffers, const frame_source& frames, uint32_t f, uint8_t* canvas) {
    if (f >= frames.count) return false;
    switch (frames.kind) {
    case frame_source::composite::sheet: return draw_sheet_frame(buffers, frames.sheet, frames.record_length, f, canvas);
    case frame_source::composite::portrait:
        return draw_portrait_frame(buffers, frames.portrait, frames.record_length, f, canvas);
    default: return false;
    }
}

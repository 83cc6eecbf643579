#include "archive/sheet.h"

#include <cstring>

#include "archive/blit.h"
#include "archive/record_bounds.h"

sheet_layout read_sheet_layout(const uint8_t* record, uint32_t rows, uint32_t frames) {
    sheet_layout layout;
    layout.rows = rows;
    for (int p = 0; p < 2; ++p) layout.part[p] = {record[4 * p], record[4 * p + 1], record[4 * p + 2], record[4 * p + 3]};
    layout.part_offset[0] = SHEET_BASE_OFFSET + layout.base_bytes();
    layout.part_offset[1] = layout.frame_offset(0, frames);
    layout.palette_offset = layout.frame_offset(1, frames);
    return layout;
}

record_result compose_sheet(archive_buffers& buffers, const sheet_layout& layout, picture& image) {
    const uint8_t* record = buffers.record.data();
    image.width = SHEET_WIDTH;
    image.height = layout.rows;
    if (!record_holds(layout.palette_offset, PALETTE_TABLE_SIZE)) return record_result::past_record_end;

    std::memcpy(buffers.pixels.data(), record + SHEET_BASE_OFFSET, size_t(layout.base_bytes()));
    for (int p = 0; p < 2; ++p)
        blit_transparent(buffers.pixels.data(), SHEET_WIDTH, record + layout.part_offset[p], layout.part[p]);
    std::memcpy(buffers.palette, record + layout.palette_offset, PALETTE_TABLE_SIZE);
    return record_result::decoded;
}

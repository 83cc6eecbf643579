#include "archive/portrait.h"

#include "archive/blit.h"
#include "archive/palette_image.h"
#include "archive/record_bounds.h"
#include "big_endian.h"

portrait_layout read_portrait_header(const uint8_t* record) {
    portrait_layout layout;
    layout.width = read_u16be(record);
    layout.height = read_u16be(record + 2);
    layout.palette_count = read_u16be(record + 12);
    const int64_t shift = record[14] >= 0x80 ? int64_t(record[14]) - 256 : 0;
    for (int p = 0; p < 2; ++p)
        layout.part[p] = {record[4 + 2 * p], record[5 + 2 * p] + shift, record[8 + 2 * p], record[9 + 2 * p]};
    return layout;
}

void read_overlay_head(portrait_layout& layout, const uint8_t* record) {
    layout.part1_frames = record[PORTRAIT_HEADER_LENGTH];
    layout.part_offset[0] = OVERLAY_FRAMES_OFFSET;
    layout.part_offset[1] = layout.part[1].frame_bytes() == 0
                                ? OVERLAY_FRAMES_OFFSET
                                : OVERLAY_FRAMES_OFFSET + layout.part[0].frame_bytes() * layout.part1_frames;
}

record_result load_portrait_base(archive_buffers& buffers, const portrait_layout& layout, picture& image) {
    image.width = layout.width;
    image.height = layout.height;
    return copy_palette_image(buffers, PORTRAIT_HEADER_LENGTH, layout.palette_count, layout.base_bytes(),
                              layout.base_bytes());
}

record_result overlay_portrait_parts(archive_buffers& buffers, const portrait_layout& layout) {
    // Part 1's first frame always lies in the buffer; part 2 may start far behind it.
    if (!record_holds(layout.part_offset[1], layout.part[1].frame_bytes())) return record_result::past_record_end;
    for (int p = 0; p < 2; ++p)
        blit_transparent(buffers.pixels.data(), layout.width, buffers.record.data() + layout.part_offset[p],
                         layout.part[p]);
    return record_result::decoded;
}

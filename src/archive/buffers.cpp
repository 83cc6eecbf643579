#include "archive/buffers.h"

bool allocate_buffers(archive_buffers& buffers, bool frames) {
    if (!buffers.record.allocate(RECORD_BUFFER_SIZE) || !buffers.pixels.allocate(PIXEL_BUFFER_SIZE) ||
        !buffers.index.allocate(INDEX_TABLE_SIZE))
        return false;
    return !frames || buffers.portrait_base.allocate(PIXEL_BUFFER_SIZE);
}

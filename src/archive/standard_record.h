// Standard image record:
//   bytes 0-1  width          16-bit big-endian
//   bytes 2-3  height         16-bit big-endian
//   bytes 4-5  depth          4, 8 or 24; any other value: not a standard record
//   bytes 6-7  palette count  colour words that follow (depths 4 and 8 only)
//   byte  8 .. palette        depths 4 and 8: palette count colour words
//   then       pixels         depth 8: width x height bytes
//                             depth 4: (width x height) / 2 bytes, two pixels a byte
//   byte  8 .. pixels         depth 24: width x height colour words, no palette
#pragma once

#include "archive/buffers.h"
#include "archive/record_result.h"
#include "picture.h"

// Width and height are the picture's before the depth is looked at, so a record of
// another kind leaves its first four bytes there too. The form is the depth's: 8-bit
// and 4-bit palette pictures of all 256 or 16 entries, whatever the palette count, or
// direct colour, expanded here to 3-byte pixels (blue, green, red) in the pixel buffer.
record_result decode_standard_record(archive_buffers& buffers, picture& image);

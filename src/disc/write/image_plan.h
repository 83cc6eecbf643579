// Where a new archive goes on a copy of the disc, and which other sectors of its data
// track change with it. Written in place, a new archive keeps the old one's length
// whenever no record of it grew: it then keeps its sectors, and nothing else changes. One
// that grew stays where it is when its sectors end the image, and otherwise goes past
// every byte the image holds, never over a sector any structure of the disc uses (nor
// where its old sectors are shared with another file). Every ISO 9660 directory record
// that names it then gets its new place and size, and every volume's space size grows
// with it. A disc whose other views of the archive (HFS, UDF) or whose partition table a
// grown archive would leave behind is refused, as is one they do not see as ISO 9660
// does, before anything is written.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "disc/read/hybrid_disc.h"
#include "disc/read/iso9660_map.h"
#include "disc/read/sectors.h"

enum class archive_place { kept, grown, moved };

struct image_plan {
    archive_place place = archive_place::kept;
    uint64_t archive_first = 0, archive_bytes = 0, archive_sectors = 0;  // the new archive's
    uint64_t old_first = 0, old_sectors = 0;                             // the original's
    uint64_t original_sectors = 0;  // the data track's, as copied
    uint64_t track_sectors = 0;     // the new data track's: never fewer
    // The data of the other sectors that change: directory records, volume descriptors.
    std::map<uint64_t, std::vector<uint8_t>> changed;
};

// Why an archive cannot go onto the new image, for the program to word.
struct plan_refusal {
    enum kind_of {
        none,
        unreadable,       // `sector` cannot be read
        past_sector_numbers,  // the archive would lie past the sectors a disc's numbers reach
        other_view,       // `view` (HFS, UDF) sees another CG.KWZ than ISO 9660: `detail`
        unread_view,      // `view` is of a kind the tool does not read: `detail`
        left_behind,      // `view` would keep seeing the old archive when it moves
        partition_table,  // `view` (MBR, GPT, an Apple partition map) gives the image's old size
    } kind = none;
    const char* view = "";
    std::string detail;
    uint64_t sector = 0;
};

// The plan for an archive of `archive_bytes` in place of the one `disc` reads (of one
// extent), on the file system `map` describes and beside the views `hybrid` found, in a
// data track of `track_sectors`. False, with `refusal`.
bool plan_image(disc_file_source& disc, const volume_map& map, const hybrid_disc& hybrid, uint64_t track_sectors,
                uint64_t archive_bytes, image_plan& plan, plan_refusal& refusal);

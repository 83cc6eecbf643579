// The proof of a new image, read back once by the tool's own disc code as any disc is
// read: every sector of its data track must hold what the checksums taken while writing
// it say (so every other file holds the original's bytes), the archive must be where the
// plan put it, its file system must name the same other files at the same sectors, and
// its sheet must place every other track where the layout put it, holding the
// original's bytes. What the archive's entries show is proved over `back` afterwards.
#pragma once

#include <cstdint>
#include <string>

#include "disc/read/iso9660_map.h"
#include "disc/read/sectors.h"
#include "disc/write/image_copy.h"
#include "disc/write/image_layout.h"
#include "disc/write/image_plan.h"

struct image_proof_failure {
    enum kind_of {
        none,
        unreadable,        // the image cannot be read as a disc: `reason`
        sector_differs,    // data track sector `sector` does not hold what was written
        archive_elsewhere, // CG.KWZ is not where, or not as long as, the plan says
        files_differ,      // its file system does not name the other files as the original's
        track_differs,     // track `track` is not where the layout put it, or not as it was
    } kind = none;
    std::string reason;
    uint64_t sector = 0;
    unsigned track = 0;
};

// Reads the image whose sheet or ISO file is `staged_image` back; `back` is left open on
// its archive.
bool prove_image(const std::string& staged_image, const disc_track& original, const image_layout& layout,
                 const image_plan& plan, const volume_map& original_map, const image_checksums& sums,
                 disc_file_source& back, image_proof_failure& failure);

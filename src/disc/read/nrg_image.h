// Nero's NRG images: the track table at the end of the file gives where the first data
// track lies, and every track.
#pragma once

#include <string>
#include <vector>

#include "disc/read/sectors.h"
#include "platform/input_file.h"

enum class nrg_reading {
    not_nrg,  // no NRG footer
    found,    // the first data track's start and frame, and every track
    refused,  // an NRG image the tool cannot read: `reason` says why
};

// What the table says: where its first data track lies (the data's offset in a raw frame
// is left to the frame's own header), every track, and the disc's sessions.
struct nrg_tracks {
    disc_layout layout;
    std::vector<medium_track> tracks;
    size_t data_track = 0;
    unsigned sessions = 1;
};

nrg_reading read_nrg_layout(const input_file& file, nrg_tracks& out, std::string& reason);

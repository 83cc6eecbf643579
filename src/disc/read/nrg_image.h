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


nrg_reading read_nrg_layout(const input_file& file, disc_description& out, std::string& reason);

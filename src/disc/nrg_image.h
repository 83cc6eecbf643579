// Nero's NRG images: the track table at the end of the file gives where the first data
// track lies.
#pragma once

#include <string>

#include "disc/sectors.h"
#include "platform/input_file.h"

enum class nrg_reading {
    not_nrg,  // no NRG footer
    found,    // `layout` has the first data track's start and frame
    refused,  // an NRG image the tool cannot read: `reason` says why
};

// The first data track of an NRG image: its start and frame size; the data's offset in a
// raw frame is left to the frame's own header.
nrg_reading read_nrg_layout(const input_file& file, disc_layout& layout, std::string& reason);

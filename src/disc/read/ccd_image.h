// CloneCD's CCD descriptors: the track list of the raw IMG image beside them.
#pragma once

#include <string>

#include "disc/read/descriptor_file.h"
#include "platform/input_file.h"

// The IMG image the CCD file in `file` describes, and where its first data track lies
// in it. False when `file` is no CCD file (`reason` empty) or names no data track
// (`reason` says why). `descriptor` is the CCD file's path.
bool read_ccd_descriptor(const input_file& file, const std::string& descriptor, disc_description& out,
                         std::string& reason);

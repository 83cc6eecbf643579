// Alcohol's MDS descriptors: the track table of an MDF image beside them.
#pragma once

#include <string>

#include "disc/read/descriptor_file.h"
#include "platform/input_file.h"

// The MDF image the MDS file in `file` describes, and where its first data track lies
// in it. False when `file` is no MDS file (`reason` empty) or names no data track the
// tool reads (`reason` says why). `descriptor` is the MDS file's path.
bool read_mds_descriptor(const input_file& file, const std::string& descriptor, disc_description& out,
                         std::string& reason);

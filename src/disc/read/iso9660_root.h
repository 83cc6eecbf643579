// The archive's place on an ISO 9660 file system.
#pragma once

#include <string>

#include "disc/read/sectors.h"

// Finds `name` among the regular files of the root directory of the file system on the
// disc's track: the exact name (the ";1" version aside), else the one that matches
// ignoring case. Makes it the disc's file, named "<name> on <where>"; false, with
// `reason` set, when there is no such file or the file system cannot be read.
bool find_in_root(disc_file_source& disc, const std::string& name, const std::string& where, std::string& reason);

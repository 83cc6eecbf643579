// The files tivoka-pack will write, checked before anything is read or written, as
// rsync and dpkg treat files nobody asked them to touch: NEW itself may be replaced,
// and for a sheet the BIN files it already names; any other file in the way is refused,
// naming it. No file written is one of the pictures given, one inside a folder given, or
// a file of the original.
#pragma once

#include <string>
#include <vector>

#include "disc/read/medium.h"

struct output_refusal {
    enum kind_of {
        none,
        is_a_picture,      // `file` is a picture given, or inside the folder `given`
        unwritable_name,   // NEW's name cannot be a sheet's file: `detail`
        in_the_way,        // `file` exists and NEW does not name it
        of_the_original,   // `file` is the original archive, or the file `given` of its medium
        is_a_folder,       // NEW is a folder
        folder_failed,     // NEW's folder cannot be made: `detail`
        folder_unwritable, // no file can be made in NEW's folder: `error`
    } kind = none;
    std::string file, given, detail;
    unsigned long error = 0;
};

// Whether `output` is any picture given or lies inside a folder given: before anything
// is read.
bool output_among_pictures(const std::string& output, const std::vector<std::string>& pictures, output_refusal& refusal);

// Whether a sheet's name can be written in a sheet and read back: no double quote, no
// control character, no name of the tool's own temporaries.
bool sheet_name_is_writable(const std::string& output, output_refusal& refusal);

// Each of `files` (the sheet last, NEW itself): none is a file of the original, and none
// exists but NEW and the files the existing NEW names.
bool check_output_files(const std::vector<std::string>& files, const std::string& argument,
                        const opened_archive& original, output_refusal& refusal);

// NEW's folder made, with its parents, as tivoka's -o folder is.
bool prepare_output(const std::string& output, output_refusal& refusal);

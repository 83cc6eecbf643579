// tivoka-pack's new disc image: the original disc with CG.KWZ replaced by the new
// archive, as an ISO image (NEW.iso) or a CUE sheet and its BIN files (NEW.cue), proved
// by reading it back with the tool's own disc code before anything is published.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "byte_source.h"
#include "disc/write/image_plan.h"
#include "disc/read/iso9660_map.h"
#include "disc/read/medium.h"
#include "platform/output_file.h"

enum class output_form { archive, iso, cue };

// The form NEW's name asks for: ".iso" an ISO image, ".cue" a sheet and its BIN files
// (either case), anything else an archive.
output_form form_of_output(const std::string& output);

struct image_job {
    output_form form = output_form::archive;
    std::string output;
    volume_map map;
    image_plan plan;
    std::vector<std::string> files;  // every file written, NEW first
    std::vector<std::string> said;   // what is said of the image besides what was written
};

// Whether the original can be rebuilt as the image `job.output` names, and the map of its
// file system and the files to write: false, with a line, for an original that is no
// disc (a folder, an archive file), of several sessions, or whose file system the image
// cannot keep.
bool prepare_image(opened_archive& original, const std::string& argument, image_job& job);

// Writes the new image into `staged`, reads it back, and checks it: the archive in it is
// `made` byte for byte and every other file reads as in the original. False, with a
// line, when it cannot be written or is not as it should be.
bool write_image(opened_archive& original, byte_source& made, image_job& job, staged_files& staged);

// "new.iso written: CG.KWZ moved to sector 2,341"
std::string image_written_text(const image_job& job);

// tivoka-pack's new disc image, NEW.iso or NEW.cue with its BIN files, in its steps:
// what can be made of the original, checked before anything is written; the original
// copied into the staged folder as it is, each of its bytes read once; the new archive
// written over that copy, where the plan puts it, with every structure that names it;
// and the image read back. Each step returns what it did or what failed, as data
// (image_failure), for the program to word.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive/new_archive.h"
#include "disc/read/hybrid_disc.h"
#include "disc/read/iso9660_map.h"
#include "disc/read/medium.h"
#include "disc/write/image_copy.h"
#include "disc/write/image_layout.h"
#include "disc/write/image_plan.h"
#include "disc/write/image_proof.h"
#include "platform/staged_files.h"

enum class output_form { archive, iso, cue, chd };

// The form NEW's name asks for: ".iso" an ISO image, ".cue" a sheet and its BIN files,
// ".chd" one the tool does not write (either case); anything else an archive.
output_form form_of_output(const std::string& output);

struct image_failure {
    enum kind_of {
        none,
        no_disc,        // the original is a folder, or the archive itself (`folder`)
        unmappable,     // its file system cannot be kept: `reason`
        layout,         // `layout_failure`
        copy,           // the original could not be read: `copy_failure`
        staging,        // a staged file could not be written: `error`
        plan,           // `plan_refusal`
        past_addresses, // its sectors would pass 99:59:74
        proof,          // `proof_failure`
    } kind = none;
    bool folder = false;
    std::string reason;
    unsigned long error = 0;
    layout_failure layout_problem;
    copy_failure copy_problem;
    plan_refusal plan_problem;
    image_proof_failure proof_problem;
};

struct image_job {
    image_form form = image_form::iso;
    std::string output;  // NEW.iso or NEW.cue
    image_layout layout;
    volume_map map;
    hybrid_disc hybrid;
    image_checksums sums;
    image_plan plan;
    uint64_t disc_sectors = 0;  // the new disc's, every track's from its first
};

// What the original's disc is, and how its new image is laid out: false, with
// `failure`, when it has none to rebuild as `job.output` asks.
bool prepare_image(opened_archive& original, image_job& job, image_failure& failure);
// The staged image as the original itself (its sheet too).
bool copy_image(opened_archive& original, image_job& job, staged_files& staged, image_failure& failure);
// The staged image's archive, for the edits to be made against.
bool open_staged_archive(const image_job& job, const staged_files& staged, disc_file_source& archive,
                         image_failure& failure);
// The new archive onto the staged image: planned, its sectors written, the file
// system's records of it, and the sheet again when the data track grew.
bool write_new_archive(image_job& job, staged_files& staged, disc_file_source& staged_archive, new_archive& made,
                       image_failure& failure);
// The staged image read back; `back` left open on its archive.
bool prove_staged_image(const image_job& job, const staged_files& staged, const disc_track& original,
                        disc_file_source& back, image_failure& failure);

// For a sheet, the bridge it is published through: the sheet naming its BIN files in
// the staged folder (staged_files.h).
bool write_bridge(const image_job& job, staged_files& staged, image_failure& failure);

// The new disc's length in sectors, as its sheet plays: every track of every file.
uint64_t disc_sectors_of(const image_job& job);

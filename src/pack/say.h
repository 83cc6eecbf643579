// The words of what tivoka-pack decided: each refusal, failure and result its steps
// return as data, worded here once, with the names the user gave (control characters
// escaped), never a staged file's.
#pragma once

#include <string>
#include <vector>

#include "pack/edit.h"
#include "pack/image.h"
#include "pack/inputs.h"
#include "pack/outputs.h"
#include "pack/proof.h"

// A name from outside (the user's paths, a sheet's names) as it is printed.
std::string shown_name(const std::string& name);

void say_output_refusal(const output_refusal& refusal, const std::string& output);
void say_image_failure(const image_failure& failure, const std::string& output, const std::string& argument);
// A read of the original that failed: the file and the sector in it, or why.
void say_unreadable(const std::string& output, const std::string& file, const read_failure& failure);
void say_staging_failure(const std::string& output, unsigned long error);
void say_differences(const std::vector<proof_difference>& differences, const std::vector<entry_edit>& edits);
// The summary of a run that refuses pictures: nothing is written.
int say_refused_run(const refused_pictures& refused, const std::vector<given_picture>& given, const std::string& output);

// What a written image says besides its files: "new.cue and new.bin written: CG.KWZ
// moved to sector 2,341".
std::string image_written_text(const image_job& job);
// Lines about the image: subchannel data left out, a length past 80 minutes, xorriso's
// checksum tags that no longer match.
std::vector<std::string> image_notes(const image_job& job, bool archive_changed);

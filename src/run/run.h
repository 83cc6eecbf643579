// The tool's entry and its only loop.
#pragma once

#include <string>

// The main routine: checks the command line, sets up the extraction state, opens the
// archive, runs the pass and ends the process with status 0 or 1 (1 also when an
// entry could not be read or standard output failed).
[[noreturn]] void run_extraction(int argc, char** argv);

// The pass over every entry: 0 when all were visited, -1 when the magic is wrong.
int extract_all(const char* prefix);

// The pass's two steps: the header and the index table (false when the magic is
// wrong; a read error ends the run), and one entry: read, decoded and written.
bool load_index();
void extract_entry(const char* prefix, int n);

// The listing's header and entry n's line (--list).
void print_listing_header();
void print_listing_line(const char* prefix, int n);

// The three buffers, zeroed, in the order record, pixel, index; false when any of them
// cannot be had. Released in the reverse order.
bool allocate_buffers();
void release_buffers();

// The directory part of an executable path: everything up to and including the last
// ':' or '\', or empty when there is neither.
std::string output_directory_of(const std::string& executable);

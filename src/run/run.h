// The tool's main routine: the command line, the set-up, the pass and its end.
#pragma once

#include <string>

// Checks the command line, begins the pass, opens the archive, runs the pass and ends
// it: the process's exit status, 0 or 1 (1 also when an entry could not be read or
// standard output failed).
int run_extraction(int argc, char** argv);

// The directory part of an executable path: everything up to and including the last
// ':' or '\', or empty when there is neither.
std::string output_directory_of(const std::string& executable);

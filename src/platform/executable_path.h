// Where the running executable lies, as the system reports it for the running module
// (never argv[0]), on systems whose paths have drive letters.
#pragma once

#include <string>

// The executable's full path, from which the output directory is cut. False where paths
// have no drive letters, so that ':' and '\' are ordinary name characters and files go
// to the current directory, and false when the system cannot tell.
bool drive_form_executable_path(std::string& path);

#include "platform/executable_path.h"

bool drive_form_executable_path(std::string&) { return false; }

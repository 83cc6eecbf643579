// In the harness's builds the process does not end: end_process throws this instead,
// and the harness catches it where the tool would have exited.
#pragma once

namespace harness {
struct process_ended {
    int status;
};
}  // namespace harness

// The one place where the process ends. Every module may end it; the fuzz harness puts
// a version of its own in place of the tool's.
#pragma once

[[noreturn]] void end_process(int status);

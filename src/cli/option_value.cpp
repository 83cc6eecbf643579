/*
 * Caps the usable processors: 16 give 8, 4 give 4.
 */
#include "cli/option_value.h"

#include <algorithm>

#include "platform/processors.h"

unsigned default_jobs() { return std::min(8u, usable_processors()); }

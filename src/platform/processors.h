// How many processors the process may run on.
#pragma once

// At least 1.
unsigned usable_processors();

#include "extraction_state.h"

extraction_state extraction;

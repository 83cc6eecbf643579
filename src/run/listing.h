// The listing (--list): a header line, then one line per entry, fields separated by
// tabs: the entry number, the file its picture gets (or "-"), the kind ("skipped" for
// an entry refused or unread), width and height ("-" for none and skipped), the offset
// and size from the index ("-" past the end of an index cut short), and a note (why it
// was skipped, or what was said of it).
#pragma once

#include "run/pass_state.h"

void print_listing_header();
void print_listing_line(pass_state& state, const pass_step& end_of_entry);

// The pass over every entry: the tool, the tests and the fuzz harness all begin and end a
// pass the same way.
#pragma once

#include "run/pass_state.h"

// Makes the pass ready: the settings, the buffers and the writers' room, all allocated
// here and none during the pass. False when there is no memory for them.
bool begin_pass(pass_state& state, const pass_settings& settings);

enum class pass_result {
    completed,       // every entry visited
    not_an_archive,  // the magic is wrong: nothing read past the header
    failed,          // a read of the header or the index, or a file, failed: said already
};

// The header, the index, then every entry in order with its countdown.
pass_result extract_all(pass_state& state);

// The pass's two steps: the header and the index table, and one entry: decoded, then
// written as the settings ask. Each failure has been said when they return it.
pass_result load_index(pass_state& state);
bool extract_entry(pass_state& state, int n);

// What ends the pass: the gallery, the completion line and the line for a file that is
// no archive, as the result asks; the exit status.
int end_pass(pass_state& state, pass_result result);

/*
 * Picks one name out of a directory listing. The same matcher is first the filter and then the
 * tally of what passed it, so count and choice cover only names equal to the wanted one.
 */
#include "disc/read/name_match.h"

#include <cstdio>

#include "platform/input_file.h"
#include "platform/report.h"

bool equal_ignoring_case(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    return true;
}

void name_match::report(const std::string& where) const {
    if (count_ > 1)
        ::report("%d files in %s match %s ignoring case; using %s\n", count_, where.c_str(),
                     wanted_.c_str(), found_.c_str());
}

std::string find_ignoring_case(const std::string& directory, const std::string& name) {
    name_match match(name);
    for (const std::string& file : regular_files_in(directory, [&match](const std::string& n) { return match.matches(n); }))
        match.take(file);
    // Without a match nothing is printed and found() is empty.
    match.report(directory);
    return match.found();
}

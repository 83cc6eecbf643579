// Finding a file's name in a listing that may show it in another case (a directory on
// a mounted disc, the root directory of a disc image, the image a CUE sheet names):
// names that equal the wanted one ignoring ASCII case, of which the first in byte order
// is taken, so the choice never depends on the listing's order, with one line on
// standard error when there are several.
#pragma once

#include <string>

inline char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
inline char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// Whether the two names are equal ignoring ASCII case.
bool equal_ignoring_case(const std::string& a, const std::string& b);

class name_match {
public:
    explicit name_match(std::string wanted) : wanted_(std::move(wanted)) {}

    bool matches(const std::string& candidate) const { return equal_ignoring_case(candidate, wanted_); }
    void take(const std::string& candidate) {
        ++count_;
        if (found_.empty() || found_.compare(candidate) > 0) found_ = candidate;
    }
    // `where` names the listing: a directory with its trailing separator, or an image.
    void report(const std::string& where) const;
    const std::string& found() const { return found_; }

private:
    std::string wanted_, found_;
    int count_ = 0;
};

// The regular file of `directory` (with its trailing separator) whose name equals
// `name` ignoring case. Empty when there is none.
std::string find_ignoring_case(const std::string& directory, const std::string& name);

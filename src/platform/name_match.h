// Finding a file's name in a listing that may show it in another case (a directory on
// a mounted disc, or the root directory of a disc image): names that equal the wanted
// one ignoring ASCII case, of which the first in byte order is taken, with one line on
// standard error when there are several.
#pragma once

#include <cstdio>
#include <string>

inline char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
inline char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

class name_match {
public:
    explicit name_match(std::string wanted) : wanted_(std::move(wanted)) {}

    bool matches(const std::string& candidate) const {
        if (candidate.size() != wanted_.size()) return false;
        for (size_t i = 0; i < candidate.size(); ++i)
            if (ascii_lower(candidate[i]) != ascii_lower(wanted_[i])) return false;
        return true;
    }
    void take(const std::string& candidate) {
        ++count_;
        if (found_.empty() || found_.compare(candidate) > 0) found_ = candidate;
    }
    // `where` names the listing: a directory with its trailing separator, or an image.
    void report(const std::string& where) const {
        if (count_ > 1)
            std::fprintf(stderr, "tivoka: %d files in %s match %s ignoring case; using %s\n", count_, where.c_str(),
                         wanted_.c_str(), found_.c_str());
    }
    const std::string& found() const { return found_; }

private:
    std::string wanted_, found_;
    int count_ = 0;
};

// index.html: one self-contained HTML5 page beside the pictures, with relative links
// only and no script, style or font from anywhere else, so that it opens from file://
// and from any web server. Every picture in entry order, each entry's frames (and with
// --animate its animation) beside its own picture, each with its file name, entry
// number, kind and size; shown at most as wide as the screen, with its width and height
// set so the page does not move as the pictures load (lazily). A picture decoded from a
// record cut short is marked with the reason beside it.
//
// A click on a picture shows it enlarged by a whole factor, pixel for pixel, with links
// to the picture before and after it, to the file itself, and back: the :target of CSS
// does that alone, and a few lines of script fit the factor to the window and add the
// keys. The filter of one kind is in the address too (#show-sheet), so it can be shared
// as a link, and any other link clears it. An index at the top jumps to the first entry
// of each kind and of each range of 256 numbers, to the pictures from records cut short
// and to the entries not written, listed at the end in the runs the run said them in,
// each entry with its anchor. A picture without pixels is text, not an image.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "gallery/gallery.h"
#include "gallery/assets.h"

namespace {

// The kinds that have filters: every kind of picture.
const entry_kind SHOWN_KINDS[] = {entry_kind::eight_bit, entry_kind::four_bit, entry_kind::direct,
                                  entry_kind::screen,    entry_kind::sheet,    entry_kind::portrait};

// The factor a picture is shown enlarged by without the script: whole, and as large as
// fits a window of about 1280 x 900, 1 at the least and 8 at the most.
unsigned zoom_factor(uint32_t width, uint32_t height) {
    unsigned factor = 8;
    while (factor > 1 && (uint64_t(width) * factor > 1280 || uint64_t(height) * factor > 900)) --factor;
    return factor;
}

void append_escaped(std::string& out, const char* text) {
    for (; *text; ++text) {
        const char c = *text;
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c; break;
        }
    }
}

// Appends what the format makes of the arguments, without a string of its own.
template <typename... Values>
void append_formatted(std::string& page, const char* format, Values... values) {
    char text[512];
    const int length = std::snprintf(text, sizeof text, format, values...);
    if (length > 0) page.append(text, size_t(length) < sizeof text ? size_t(length) : sizeof text - 1);
}

// The picture's file name: its frame's, or its animation's.
void name_of(std::string& file, const output_naming& naming, const gallery_picture& p) {
    if (p.animation_frames)
        build_animation_name(file, naming, p.entry, false);
    else
        build_file_name(file, naming, p.entry, p.frame);
}

bool has_pixels(const gallery_picture& p) { return p.width != 0 && p.height != 0; }

void append_figure(std::string& page, const output_naming& naming, std::string& file, const gallery_picture& p) {
    name_of(file, naming, p);
    const char* name = file.c_str();  // the tool's own names need no escaping, but every
    page += "<figure>";               // name goes through it
    if (!has_pixels(p)) {
        page += "<div class=\"empty\">empty picture</div>";
    } else {
        page += "<a href=\"#zoom-";
        append_escaped(page, name);
        page += "\"><img src=\"";
        append_escaped(page, name);
        append_formatted(page, "\" width=\"%u\" height=\"%u\" loading=\"lazy\" alt=\"", unsigned(p.width),
                         unsigned(p.height));
        append_escaped(page, name);
        page += "\"></a>";
    }
    page += "<figcaption>";
    append_escaped(page, name);
    if (!p.written) page += " (no file)";
    append_formatted(page, "<br>entry %03X (%u)", unsigned(p.entry), unsigned(p.entry));
    if (p.frame) append_formatted(page, ", frame %u", unsigned(p.frame));
    if (p.animation_frames) append_formatted(page, ", animation of %u frames", unsigned(p.animation_frames));
    append_formatted(page, "<br>%s, %u &times; %u</figcaption></figure>\n", kind_name(p.kind), unsigned(p.width),
                     unsigned(p.height));
}

// A link of the enlarged view to another picture's, when there is one.
void append_view_link(std::string& page, const output_naming& naming, std::string& file, const gallery_picture* p,
                      const char* which) {
    if (!p) return;
    name_of(file, naming, *p);
    append_formatted(page, "<a class=\"%s\" href=\"#zoom-", which);
    append_escaped(page, file.c_str());
    append_formatted(page, "\">%s</a>", which);
}

// The enlarged view of a picture, shown when its id is the page's target, between the
// views of the pictures before and after it.
void append_zoom(std::string& page, const output_naming& naming, std::string& file, const gallery_picture& p,
                 const gallery_picture* previous, const gallery_picture* next) {
    const unsigned factor = zoom_factor(p.width, p.height);
    name_of(file, naming, p);
    const std::string name = file;
    page += "<div class=\"zoom\" tabindex=\"-1\" id=\"zoom-";
    append_escaped(page, name.c_str());
    append_formatted(page, "\"><p class=\"bar\"><a class=\"close\" href=\"#entry-%03X\">close</a>", unsigned(p.entry));
    append_view_link(page, naming, file, previous, "previous");
    append_view_link(page, naming, file, next, "next");
    page += " ";
    append_escaped(page, name.c_str());
    append_formatted(page, ", %u &times; %u, shown <span class=\"factor\">%u</span> times as large; <a href=\"",
                     unsigned(p.width), unsigned(p.height), factor);
    append_escaped(page, name.c_str());
    append_formatted(page, "\">the file</a></p><a href=\"#entry-%03X\"><img src=\"", unsigned(p.entry));
    append_escaped(page, name.c_str());
    append_formatted(page, "\" width=\"%u\" height=\"%u\" data-width=\"%u\" data-height=\"%u\" data-scale=\"%u\" "
                           "loading=\"lazy\" alt=\"",
                     unsigned(p.width * factor), unsigned(p.height * factor), unsigned(p.width), unsigned(p.height), factor);
    append_escaped(page, name.c_str());
    page += "\"></a></div>\n";
}

// What the index and the filters are made of: how many entries each kind shows, and the
// first entry of each kind and of each range of 256 numbers.
struct page_counts {
    int entries = 0;
    int of_kind[ENTRY_KINDS] = {};
    int first_of_kind[ENTRY_KINDS];
    std::vector<int> first_of_range;
    page_counts(const std::vector<gallery_picture>& pictures, int ranges) : first_of_range(size_t(ranges), -1) {
        for (int& first : first_of_kind) first = -1;
        for (const gallery_picture& p : pictures) {
            if (p.frame != 0 || p.animation_frames) continue;
            ++entries;
            ++of_kind[int(p.kind)];
            if (first_of_kind[int(p.kind)] < 0) first_of_kind[int(p.kind)] = p.entry;
            if (first_of_range[p.entry >> 8] < 0) first_of_range[p.entry >> 8] = p.entry;
        }
    }
};

// The entries said in runs, counted one by one.
template <typename Runs>
size_t entries_in(const Runs& runs) {
    size_t count = 0;
    for (const auto& run : runs) count += size_t(run.last - run.first + 1);
    return count;
}

void append_index(std::string& page, const page_counts& counts, int entry_count, size_t problems, size_t missing) {
    page += "<nav class=\"index\">Kinds:";
    for (entry_kind kind : SHOWN_KINDS)
        if (counts.first_of_kind[int(kind)] >= 0)
            append_formatted(page, " <a href=\"#entry-%03X\">%s</a>", unsigned(counts.first_of_kind[int(kind)]),
                             kind_name(kind));
    page += "<br>Entries:";
    for (size_t range = 0; range < counts.first_of_range.size(); ++range)
        if (counts.first_of_range[range] >= 0)
            append_formatted(page, " <a href=\"#entry-%03X\">%03X&ndash;%03X</a>", unsigned(counts.first_of_range[range]),
                             unsigned(range << 8), unsigned(std::min(int(range) * 256 + 255, entry_count - 1)));
    if (problems) append_formatted(page, "<br><a href=\"#problems\">Pictures from records cut short (%lu)</a>", static_cast<unsigned long>(problems));
    if (missing) append_formatted(page, "<br><a href=\"#not-written\">Entries not written (%lu)</a>", static_cast<unsigned long>(missing));
    page += "</nav>\n";
}

// The filters: a target for each kind, which hides the other kinds' entries, and links
// to them.
void append_filters(std::string& page, const page_counts& counts) {
    for (entry_kind kind : SHOWN_KINDS)
        if (counts.of_kind[int(kind)]) append_formatted(page, "<span id=\"show-%s\"></span>", kind_name(kind));
    page += "\n<nav class=\"kinds\">Show: <a href=\"#pictures\">all</a>";
    for (entry_kind kind : SHOWN_KINDS)
        if (counts.of_kind[int(kind)])
            append_formatted(page, " <a href=\"#show-%s\">%s (%d)</a>", kind_name(kind), kind_name(kind),
                             counts.of_kind[int(kind)]);
    page += "</nav>\n";
}

}  // namespace

void gallery::reserve(int entries) {
    pictures_.reserve(size_t(entries));
    missing_.reserve(size_t(entries));
}

void gallery::record(const gallery_picture& p) { pictures_.push_back(p); }

void gallery::problem(int n, const std::string& reason) { problems_.push_back({uint16_t(n), uint16_t(n), reason}); }

void gallery::not_written(int first, int last, const std::string& reason) {
    missing_.push_back({uint16_t(first), uint16_t(last), reason});
}

void gallery::append_problems(std::string& page, const output_naming& naming, std::string& file) const {
    if (problems_.empty()) return;
    append_formatted(page, "<section class=\"problems\" id=\"problems\">\n<h2>Pictures from records cut short (%lu)</h2>\n<ul>\n",
                     static_cast<unsigned long>(problems_.size()));
    for (const said& p : problems_) {
        build_file_name(file, naming, p.first);
        append_formatted(page, "<li><a href=\"#entry-%03X\">", unsigned(p.first));
        append_escaped(page, file.c_str());
        append_formatted(page, "</a> (entry %03X): ", unsigned(p.first));
        append_escaped(page, p.reason.c_str());
        page += "</li>\n";
    }
    page += "</ul>\n</section>\n";
}

// Each run as the run said it. Every entry of it whose picture is not on the page gets
// the anchor a picture's entry has, so that a link to it lands here.
void gallery::append_not_written(std::string& page, const output_naming& naming, std::string& file,
                                 const std::vector<bool>& shown) const {
    if (missing_.empty()) return;
    append_formatted(page, "<section class=\"not-written\" id=\"not-written\">\n<h2>Entries not written (%lu)</h2>\n<ul>\n",
                     static_cast<unsigned long>(entries_in(missing_)));
    for (const said& m : missing_) {
        page += "<li>";
        for (int n = m.first; n <= m.last; ++n)
            if (size_t(n) >= shown.size() || !shown[size_t(n)]) append_formatted(page, "<span id=\"entry-%03X\"></span>", unsigned(n));
        build_file_name(file, naming, m.first);
        append_escaped(page, file.c_str());
        if (m.last == m.first) {
            append_formatted(page, " (entry %03X): ", unsigned(m.first));
        } else {
            page += " to ";
            build_file_name(file, naming, m.last);
            append_escaped(page, file.c_str());
            append_formatted(page, " (entries %03X to %03X): ", unsigned(m.first), unsigned(m.last));
        }
        append_escaped(page, m.reason.c_str());
        page += "</li>\n";
    }
    page += "</ul>\n</section>\n";
}

std::string gallery::page(const output_naming& naming, int entry_count) const {
    std::string page, file;
    page.reserve(8192 + 400 * pictures_.size());  // about what a picture's figure takes
    page = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>CG.KWZ pictures</title>\n<style>\n";
    page += GALLERY_STYLE;
    const page_counts counts(pictures_, (entry_count + 255) / 256);
    // Each kind's filter hides the entries of the other kinds.
    for (entry_kind kind : SHOWN_KINDS)
        append_formatted(page, "#show-%s:target ~ .pictures .entry:not(.kind-%s) { display: none; }\n",
                         kind_name(kind), kind_name(kind));
    append_formatted(page, "</style>\n</head>\n<body>\n<h1>CG.KWZ pictures</h1>\n<p>%lu pictures of %d entries.</p>\n",
                     static_cast<unsigned long>(pictures_.size()), counts.entries);
    append_index(page, counts, entry_count, problems_.size(), entries_in(missing_));
    append_filters(page, counts);
    std::vector<bool> shown(size_t(entry_count), false);
    page += "<div class=\"pictures\" id=\"pictures\">\n";
    size_t problem = 0;
    for (size_t i = 0; i < pictures_.size(); ++i) {
        const gallery_picture& p = pictures_[i];
        if (p.frame == 0 && !p.animation_frames) {
            if (i > 0) page += "</div>\n";
            append_formatted(page, "<div class=\"entry kind-%s\" id=\"entry-%03X\">\n", kind_name(p.kind), unsigned(p.entry));
            if (p.entry < shown.size()) shown[p.entry] = true;
            while (problem < problems_.size() && problems_[problem].first < p.entry) ++problem;
            for (; problem < problems_.size() && problems_[problem].first == p.entry; ++problem) {
                page += "<p class=\"problem\">";
                append_escaped(page, problems_[problem].reason.c_str());
                page += "</p>\n";
            }
        }
        append_figure(page, naming, file, p);
    }
    if (!pictures_.empty()) page += "</div>\n";
    page += "</div>\n";
    append_problems(page, naming, file);
    append_not_written(page, naming, file, shown);
    std::vector<const gallery_picture*> viewed;
    for (const gallery_picture& p : pictures_)
        if (has_pixels(p)) viewed.push_back(&p);
    for (size_t i = 0; i < viewed.size(); ++i)
        append_zoom(page, naming, file, *viewed[i], i ? viewed[i - 1] : nullptr, i + 1 < viewed.size() ? viewed[i + 1] : nullptr);
    page += GALLERY_SCRIPT;
    page += "</body>\n</html>\n";
    return page;
}

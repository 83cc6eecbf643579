// index.html: one self-contained HTML5 page beside the pictures, with relative links
// only and no script, style or font from anywhere else, so that it opens from file://
// and from any web server. Every picture in entry order, each entry's frames (and with
// --animate its animation) beside its own picture, each with its file name, entry
// number, kind and size; shown at most as wide as the screen, with its width and height
// set so the page does not move as the pictures load (lazily). A click on a picture
// shows it enlarged by a whole factor, pixel for pixel (the :target of CSS alone), with
// a link to the file itself; a click on it, or the close link, goes back to its entry.
// Radio buttons show the entries of one kind; an index at the top jumps to the first
// entry of each kind and of each range of 256 numbers, and to the entries not written,
// listed with their reasons at the end. A picture without pixels is text, not an
// image.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bitmap/gallery.h"

namespace {

const char* const PAGE_HEAD = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>CG.KWZ pictures</title>
<style>
body { font-family: sans-serif; margin: 1em; background: #f2f2f2; color: #222; }
.kinds { margin: 1em 0; }
.kinds label { margin-right: 1em; white-space: nowrap; }
.pictures { display: flex; flex-wrap: wrap; gap: 12px; align-items: flex-start; }
.entry { display: flex; flex-wrap: wrap; gap: 6px; background: #fff; border: 1px solid #ccc; padding: 6px;
  max-width: 100%; box-sizing: border-box; }
figure { margin: 0; max-width: 100%; }
img { display: block; max-width: min(100%, 640px); height: auto; image-rendering: pixelated;
  background: repeating-conic-gradient(#ddd 0 25%, #fff 0 50%) 0 0 / 16px 16px; }
figcaption { font-size: 12px; margin-top: 3px; }
.empty { width: 120px; height: 48px; display: flex; align-items: center; justify-content: center;
  border: 1px dashed #999; font-size: 12px; }
nav { margin: 1em 0; line-height: 1.8; }
nav a { margin-right: 0.6em; white-space: nowrap; }
.zoom { display: none; }
.zoom:target { display: block; position: fixed; inset: 0; overflow: auto; z-index: 10; padding: 1em;
  background: rgba(20, 20, 20, 0.92); color: #eee; text-align: center; }
.zoom:target img { max-width: none; margin: 1em auto; }
.zoom a { color: #9cf; }
.not-written li { font-family: monospace; }
)";

// The factor a picture is shown enlarged by: whole, at least 2, and as large as fits a
// window of about 1280 x 900, up to 8.
unsigned zoom_factor(uint32_t width, uint32_t height) {
    unsigned factor = 8;
    while (factor > 2 && (width * factor > 1280 || height * factor > 900)) --factor;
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

void append_figure(std::string& page, const output_naming& naming, std::string& file, const gallery_picture& p) {
    name_of(file, naming, p);
    const char* name = file.c_str();  // the tool's own names need no escaping, but every
    page += "<figure>";               // name goes through it
    if (p.width == 0 || p.height == 0) {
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

// The enlarged view of a picture, shown when its id is the page's target.
void append_zoom(std::string& page, const output_naming& naming, std::string& file, const gallery_picture& p) {
    if (p.width == 0 || p.height == 0) return;
    name_of(file, naming, p);
    const char* name = file.c_str();
    const unsigned factor = zoom_factor(p.width, p.height);
    page += "<div class=\"zoom\" id=\"zoom-";
    append_escaped(page, name);
    append_formatted(page, "\"><a class=\"close\" href=\"#entry-%03X\">close</a> ", unsigned(p.entry));
    append_escaped(page, name);
    append_formatted(page, ", %u &times; %u, shown %u times as large; <a href=\"", unsigned(p.width), unsigned(p.height),
                     factor);
    append_escaped(page, name);
    append_formatted(page, "\">the file</a><br><a href=\"#entry-%03X\"><img src=\"", unsigned(p.entry));
    append_escaped(page, name);
    append_formatted(page, "\" width=\"%u\" height=\"%u\" data-scale=\"%u\" loading=\"lazy\" alt=\"", unsigned(p.width * factor),
                     unsigned(p.height * factor), factor);
    append_escaped(page, name);
    page += "\"></a></div>\n";
}

}  // namespace

void gallery::reserve(int entries) {
    pictures_.reserve(size_t(entries));
    missing_.reserve(size_t(entries));
}

void gallery::record(const gallery_picture& p) { pictures_.push_back(p); }

void gallery::not_written(int n, const char* reason) {
    if (!missing_.empty() && missing_.back().entry == n) return;  // said of the entry already
    missing_.push_back({uint16_t(n), {}});
    std::snprintf(missing_.back().reason, sizeof missing_.back().reason, "%s", reason);
}

namespace {

// The kinds that have buttons: every kind of picture.
const entry_kind SHOWN_KINDS[] = {entry_kind::eight_bit, entry_kind::four_bit, entry_kind::direct,
                                  entry_kind::screen,    entry_kind::sheet,    entry_kind::portrait};

// What the index and the buttons are made of: how many entries each kind shows, and
// the first entry of each kind and of each range of 256 numbers.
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

void append_index(std::string& page, const page_counts& counts, int entry_count, size_t missing) {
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
    if (missing) append_formatted(page, "<br><a href=\"#not-written\">Entries not written (%lu)</a>", static_cast<unsigned long>(missing));
    page += "</nav>\n";
}

void append_kind_buttons(std::string& page, const page_counts& counts) {
    page += "<input type=\"radio\" name=\"kind\" id=\"show-all\" checked><label for=\"show-all\">all</label>\n";
    for (entry_kind kind : SHOWN_KINDS) {
        if (counts.of_kind[int(kind)] == 0) continue;
        append_formatted(page, "<input type=\"radio\" name=\"kind\" id=\"show-%s\"><label for=\"show-%s\">%s (%d)</label>\n",
                         kind_name(kind), kind_name(kind), kind_name(kind), counts.of_kind[int(kind)]);
    }
}

// Every picture, each entry's in a box of its own with its frames and animation.
void append_pictures(std::string& page, const output_naming& naming, std::string& file,
                     const std::vector<gallery_picture>& pictures) {
    page += "<div class=\"pictures\">\n";
    for (size_t i = 0; i < pictures.size(); ++i) {
        const gallery_picture& p = pictures[i];
        if (p.frame == 0 && !p.animation_frames) {
            if (i > 0) page += "</div>\n";
            append_formatted(page, "<div class=\"entry kind-%s\" id=\"entry-%03X\">\n", kind_name(p.kind), unsigned(p.entry));
        }
        append_figure(page, naming, file, p);
    }
    if (!pictures.empty()) page += "</div>\n";
    page += "</div>\n";
}

}  // namespace

void gallery::append_not_written(std::string& page, const output_naming& naming, std::string& file) const {
    if (missing_.empty()) return;
    append_formatted(page, "<section class=\"not-written\" id=\"not-written\">\n<h2>Entries not written (%lu)</h2>\n<ul>\n",
                     static_cast<unsigned long>(missing_.size()));
    for (const missing_entry& m : missing_) {
        build_file_name(file, naming, m.entry);
        append_formatted(page, "<li id=\"missing-%03X\">", unsigned(m.entry));
        append_escaped(page, file.c_str());
        append_formatted(page, " (entry %03X): ", unsigned(m.entry));
        append_escaped(page, m.reason);
        page += "</li>\n";
    }
    page += "</ul>\n</section>\n";
}

std::string gallery::page(const output_naming& naming, int entry_count) const {
    std::string page, file;
    page.reserve(8192 + 400 * pictures_.size());  // about what a picture's figure takes
    page = PAGE_HEAD;
    const page_counts counts(pictures_, (entry_count + 255) / 256);
    // Each kind's button hides the entries of the other kinds.
    for (entry_kind kind : SHOWN_KINDS)
        append_formatted(page, "#show-%s:checked ~ .pictures .entry:not(.kind-%s) { display: none; }\n",
                         kind_name(kind), kind_name(kind));
    append_formatted(page, "</style>\n</head>\n<body>\n<h1>CG.KWZ pictures</h1>\n<p>%lu pictures of %d entries.</p>\n",
                     static_cast<unsigned long>(pictures_.size()), counts.entries);
    append_index(page, counts, entry_count, missing_.size());
    append_kind_buttons(page, counts);
    append_pictures(page, naming, file, pictures_);
    append_not_written(page, naming, file);
    for (const gallery_picture& p : pictures_) append_zoom(page, naming, file, p);
    page += "</body>\n</html>\n";
    return page;
}

// index.html: one self-contained HTML5 page beside the pictures, with relative links
// only and no script, style or font from anywhere else, so that it opens from file://
// and from any web server. Every picture in entry order, each entry's frames beside its
// own picture, each with its file name, entry number, kind and size; shown at most as
// wide as the screen, with its width and height set so the page does not move as the
// pictures load (lazily), and a link to the file itself. Radio buttons show the
// pictures of one kind (CSS alone). A picture without pixels is text, not an image.
#include <cstdio>
#include <string>
#include <vector>

#include "bitmap/gallery.h"

namespace {

// Every entry's own picture, the sheets' three frames at most and, at the very most,
// 254 more for each portrait.
constexpr size_t MOST_PICTURES = 1551 + 24 * 3 + 255 * 254;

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
)";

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

void append_figure(std::string& page, const output_naming& naming, std::string& file, const shown_picture& p) {
    build_file_name(file, naming, p.entry, p.frame);
    const char* name = file.c_str();  // the tool's own names need no escaping, but every
    page += "<figure>";               // name goes through it
    if (p.width == 0 || p.height == 0) {
        page += "<div class=\"empty\">empty picture</div>";
    } else {
        page += "<a href=\"";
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
    append_formatted(page, "<br>%s, %u &times; %u</figcaption></figure>\n", kind_name(p.kind), unsigned(p.width),
                     unsigned(p.height));
}

}  // namespace

void gallery::reserve() { pictures_.reserve(MOST_PICTURES); }

void gallery::record(const shown_picture& p) {
    if (pictures_.size() < MOST_PICTURES) pictures_.push_back(p);
}

std::string gallery::page(const output_naming& naming) const {
    const std::vector<shown_picture>& pictures = pictures_;
    std::string page, file;
    page.reserve(8192 + 400 * pictures.size());  // about what a picture's figure takes
    page = PAGE_HEAD;
    // Each kind's label counts the entries it shows, each with its frames.
    int count[ENTRY_KINDS] = {};
    int entries = 0;
    for (const shown_picture& p : pictures) {
        if (p.frame != 0) continue;
        ++entries;
        ++count[int(p.kind)];
    }
    // The kinds that have buttons: every kind of picture.
    const entry_kind shown_kinds[] = {entry_kind::eight_bit, entry_kind::four_bit, entry_kind::direct,
                                      entry_kind::screen,    entry_kind::sheet,    entry_kind::portrait};
    // Each kind's button hides the entries of the other kinds.
    for (entry_kind kind : shown_kinds)
        append_formatted(page, "#show-%s:checked ~ .pictures .entry:not(.kind-%s) { display: none; }\n",
                         kind_name(kind), kind_name(kind));
    append_formatted(page, "</style>\n</head>\n<body>\n<h1>CG.KWZ pictures</h1>\n<p>%lu pictures of %d entries.</p>\n",
                     static_cast<unsigned long>(pictures.size()), entries);
    page += "<input type=\"radio\" name=\"kind\" id=\"show-all\" checked><label for=\"show-all\">all</label>\n";
    for (entry_kind kind : shown_kinds) {
        if (count[int(kind)] == 0) continue;
        append_formatted(page, "<input type=\"radio\" name=\"kind\" id=\"show-%s\"><label for=\"show-%s\">%s (%d)</label>\n",
                         kind_name(kind), kind_name(kind), kind_name(kind), count[int(kind)]);
    }
    page += "<div class=\"pictures\">\n";
    for (size_t i = 0; i < pictures.size(); ++i) {
        const shown_picture& p = pictures[i];
        if (p.frame == 0) {
            if (i > 0) page += "</div>\n";
            append_formatted(page, "<div class=\"entry kind-%s\" id=\"entry-%03X\">\n", kind_name(p.kind),
                             unsigned(p.entry));
        }
        append_figure(page, naming, file, p);
    }
    if (!pictures.empty()) page += "</div>\n";
    page += "</div>\n</body>\n</html>\n";
    return page;
}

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

#include "bitmap/bitmap_file.h"
#include "bitmap/gallery.h"
#include "entry_kind.h"
#include "extraction_state.h"
#include "platform/platform.h"

namespace {

struct shown_picture {
    uint16_t entry;
    uint8_t frame;
    uint8_t kind;
    uint32_t width, height;
    bool written;
};

// Every entry's own picture, the sheets' three frames at most and, at the very most,
// 254 more for each portrait.
constexpr size_t MOST_PICTURES = ENTRY_COUNT + 24 * 3 + 255 * 254;
std::vector<shown_picture> pictures;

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

void append_escaped(std::string& out, const std::string& text) {
    for (char c : text) {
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

std::string file_name(const char* prefix, const shown_picture& p) {
    build_output_name(prefix, p.entry, p.frame);
    return extraction.output_name.substr(extraction.output_directory.size());
}

void append_figure(std::string& page, const char* prefix, const shown_picture& p) {
    const std::string name = file_name(prefix, p);
    char entry[64], size[64];
    std::snprintf(entry, sizeof entry, "entry %03X (%u)", unsigned(p.entry), unsigned(p.entry));
    std::snprintf(size, sizeof size, "%u &times; %u", unsigned(p.width), unsigned(p.height));
    page += "<figure>";
    if (p.width == 0 || p.height == 0) {
        page += "<div class=\"empty\">empty picture</div>";
    } else {
        page += "<a href=\"";
        append_escaped(page, name);
        page += "\"><img src=\"";
        append_escaped(page, name);
        page += "\" width=\"" + std::to_string(p.width) + "\" height=\"" + std::to_string(p.height) +
                "\" loading=\"lazy\" alt=\"";
        append_escaped(page, name);
        page += "\"></a>";
    }
    page += "<figcaption>";
    append_escaped(page, name);
    if (!p.written) page += " (no file)";
    page += "<br>";
    page += entry;
    if (p.frame) page += ", frame " + std::to_string(p.frame);
    page += "<br>";
    page += kind_name(p.kind);
    page += ", ";
    page += size;
    page += "</figcaption></figure>\n";
}

std::string build_page(const char* prefix) {
    std::string page = PAGE_HEAD;
    int count[KIND_SKIPPED + 1] = {};
    int entries = 0;
    for (size_t i = 0; i < pictures.size(); ++i) {
        if (pictures[i].frame == 0) ++entries;
        if (pictures[i].kind <= KIND_SKIPPED) ++count[pictures[i].kind];
    }
    // Each kind's button hides the entries of the other kinds.
    for (int kind = KIND_8BIT; kind <= KIND_PORTRAIT; ++kind)
        page += std::string("#show-") + kind_name(kind) + ":checked ~ .pictures .entry:not(.kind-" + kind_name(kind) +
                ") { display: none; }\n";
    page += "</style>\n</head>\n<body>\n<h1>CG.KWZ pictures</h1>\n<p>" + std::to_string(pictures.size()) +
            " pictures of " + std::to_string(entries) + " entries.</p>\n";
    page += "<input type=\"radio\" name=\"kind\" id=\"show-all\" checked><label for=\"show-all\">all</label>\n";
    for (int kind = KIND_8BIT; kind <= KIND_PORTRAIT; ++kind) {
        if (count[kind] == 0) continue;
        const std::string id = std::string("show-") + kind_name(kind);
        page += "<input type=\"radio\" name=\"kind\" id=\"" + id + "\"><label for=\"" + id + "\">" + kind_name(kind) +
                " (" + std::to_string(count[kind]) + ")</label>\n";
    }
    page += "<div class=\"pictures\">\n";
    for (size_t i = 0; i < pictures.size(); ++i) {
        const shown_picture& p = pictures[i];
        if (p.frame == 0) {
            if (i > 0) page += "</div>\n";
            char id[32];
            std::snprintf(id, sizeof id, "entry-%03X", unsigned(p.entry));
            page += std::string("<div class=\"entry kind-") + kind_name(p.kind) + "\" id=\"" + id + "\">\n";
        }
        append_figure(page, prefix, p);
    }
    if (!pictures.empty()) page += "</div>\n";
    page += "</div>\n</body>\n</html>\n";
    return page;
}

}  // namespace

bool prepare_gallery() {
    pictures.reserve(MOST_PICTURES);
    return true;
}

void record_for_gallery(int n, int frame, uint32_t width, uint32_t height, bool written) {
    if (pictures.size() == MOST_PICTURES) return;
    pictures.push_back({uint16_t(n), uint8_t(frame), uint8_t(extraction.entry.kind), width, height, written});
}

bool write_gallery(const char* prefix) {
    const std::string page = build_page(prefix);
    const std::string name = extraction.output_directory + "index.html";
    if (publish_file(name, reinterpret_cast<const uint8_t*>(page.data()), page.size()) == PUBLISHED) return true;
    std::fprintf(stderr, "tivoka: cannot write %s: %s\n", name.c_str(), publish_failure_reason());
    return false;
}

// index.html: self-contained HTML5 pages beside the pictures, with relative links only
// and no script, style or font from anywhere else, so that they open from file:// and
// from any web server. Every picture in entry order, each entry's frames (and with
// --animate its animation) beside its own picture, each with its file name, entry
// number, kind and size; set at their width and height so the page does not move as
// they load (lazily). A picture decoded from a record cut short is marked with the
// reason beside it. A run of more pictures than a page holds is split between pages of
// whole entries (index.html, index-2.html, ...), each with the index of them all.
//
// A click on a picture shows it enlarged by a whole factor, pixel for pixel, with links
// to the picture before and after it, to the file itself, and back: the :target of CSS
// does that alone, one view a picture. The page's script replaces those views with one
// dialog of its own (assets.h). The filter of one kind is in the address too
// (#show-sheet), so it can be shared as a link. An index at the top jumps to the first
// entry of each kind and of each range of 256 numbers, to each page, to the pictures
// from records cut short and to the entries not written, listed at the end of the first
// page in the runs the run said them in, each entry with its anchor. A picture without
// pixels is text, not an image.
#include "gallery/gallery.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "colour_word.h"
#include "gallery/assets.h"

namespace {

// The kinds that have filters: every kind of picture.
const entry_kind SHOWN_KINDS[] = {entry_kind::eight_bit, entry_kind::four_bit, entry_kind::direct,
                                  entry_kind::screen,    entry_kind::sheet,    entry_kind::portrait};

const char* const PALETTE_FILE = "index-palettes.js";

// The factor a picture is shown enlarged by without the script: whole, and as large as
// fits a window of about 1280 x 900, 1 at the least and 8 at the most.
unsigned zoom_factor(uint32_t width, uint32_t height) {
    unsigned factor = 8;
    while (factor > 1 && (uint64_t(width) * factor > 1280 || uint64_t(height) * factor > 900)) --factor;
    return factor;
}

void append_escaped(std::string& out, const std::string& text) {
    for (const char c : text) {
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

std::string page_name(size_t page) { return page == 0 ? "index.html" : "index-" + std::to_string(page + 1) + ".html"; }

bool has_pixels(const gallery_picture& p) { return p.width != 0 && p.height != 0; }
bool is_entry_picture(const gallery_picture& p) { return p.frame == 0 && !p.animation_frames; }

}  // namespace

bool is_gallery_file_name(const std::string& name) {
    if (name == "index.html" || name == PALETTE_FILE) return true;
    if (name.size() < 12 || name.compare(0, 6, "index-") != 0 || name.compare(name.size() - 5, 5, ".html") != 0) return false;
    const std::string number = name.substr(6, name.size() - 11);
    return !number.empty() && number.size() <= 5 && number[0] != '0' &&
           number.find_first_not_of("0123456789") == std::string::npos;
}

// The gallery laid out in pages: which pictures each holds, where each entry's anchor
// is, and the page of each.
class gallery_pages {
public:
    gallery_pages(const gallery& g, const output_naming& naming, int entry_count);
    std::vector<gallery_file> files() const;

private:
    struct counts {
        int entries = 0;
        int of_kind[ENTRY_KINDS] = {};
    };
    std::string file_of(const gallery_picture& p) const;
    std::string entry_link(int n, size_t from) const;
    std::string view_link(size_t view, size_t from) const;
    std::string page_text(size_t page) const;
    void append_index(std::string& out, size_t page) const;
    void append_filters(std::string& out, const counts& c) const;
    void append_figure(std::string& out, const gallery_picture& p, size_t i) const;
    void append_view(std::string& out, size_t view, size_t page) const;
    void append_problems(std::string& out) const;
    void append_not_written(std::string& out) const;

    const gallery& g_;
    const output_naming& naming_;
    const int entry_count_;
    std::vector<size_t> first_of_page_;  // index of each page's first picture; and the end
    std::vector<size_t> page_of_entry_;  // where each entry's anchor is
    std::vector<bool> shown_;            // the entries a picture's group stands for
    std::vector<size_t> views_;          // the pictures with pixels, in order
    std::vector<size_t> view_of_;        // each picture's place in views_
    int first_of_kind_[ENTRY_KINDS];
    std::vector<int> first_of_range_;
    int entries_ = 0;
};

gallery_pages::gallery_pages(const gallery& g, const output_naming& naming, int entry_count)
    : g_(g), naming_(naming), entry_count_(entry_count), page_of_entry_(size_t(entry_count), 0),
      shown_(size_t(entry_count), false), view_of_(g.pictures_.size(), SIZE_MAX),
      first_of_range_(size_t((entry_count + 255) / 256), -1) {
    for (int& first : first_of_kind_) first = -1;
    const std::vector<gallery_picture>& pictures = g.pictures_;
    first_of_page_.push_back(0);
    for (size_t i = 0; i < pictures.size();) {
        size_t end = i + 1;
        while (end < pictures.size() && !is_entry_picture(pictures[end])) ++end;
        if (end - first_of_page_.back() > PICTURES_A_PAGE && i > first_of_page_.back()) first_of_page_.push_back(i);
        const gallery_picture& p = pictures[i];
        if (p.entry < entry_count) {
            page_of_entry_[p.entry] = first_of_page_.size() - 1;
            shown_[p.entry] = true;
        }
        ++entries_;
        if (first_of_kind_[int(p.kind)] < 0) first_of_kind_[int(p.kind)] = p.entry;
        if (size_t(p.entry >> 8) < first_of_range_.size() && first_of_range_[p.entry >> 8] < 0)
            first_of_range_[p.entry >> 8] = p.entry;
        i = end;
    }
    first_of_page_.push_back(pictures.size());
    for (size_t i = 0; i < pictures.size(); ++i)
        if (has_pixels(pictures[i])) {
            view_of_[i] = views_.size();
            views_.push_back(i);
        }
}

std::string gallery_pages::file_of(const gallery_picture& p) const {
    std::string file;
    if (p.animation_frames)
        build_animation_name(file, naming_, p.entry, false);
    else
        build_file_name(file, naming_, p.entry, p.frame);
    return file;
}

std::string gallery_pages::entry_link(int n, size_t from) const {
    char anchor[16];
    std::snprintf(anchor, sizeof anchor, "#entry-%03X", unsigned(n));
    const size_t page = size_t(n) < page_of_entry_.size() ? page_of_entry_[size_t(n)] : 0;
    return (page == from ? "" : page_name(page)) + anchor;
}

std::string gallery_pages::view_link(size_t view, size_t from) const {
    const gallery_picture& p = g_.pictures_[views_[view]];
    return (page_of_entry_[p.entry] == from ? "" : page_name(page_of_entry_[p.entry])) + "#zoom-" + file_of(p);
}

void gallery_pages::append_index(std::string& out, size_t page) const {
    out += "<nav class=\"index\">Kinds:";
    for (entry_kind kind : SHOWN_KINDS)
        if (first_of_kind_[int(kind)] >= 0) {
            out += " <a href=\"" + entry_link(first_of_kind_[int(kind)], page) + "\">";
            out += kind_name(kind);
            out += "</a>";
        }
    out += "<br>Entries:";
    for (size_t range = 0; range < first_of_range_.size(); ++range)
        if (first_of_range_[range] >= 0) {
            out += " <a href=\"" + entry_link(first_of_range_[range], page) + "\">";
            append_formatted(out, "%03X&ndash;%03X</a>", unsigned(range << 8),
                             unsigned(std::min(int(range) * 256 + 255, entry_count_ - 1)));
        }
    const size_t pages = first_of_page_.size() - 1;
    if (pages > 1) {
        out += "<br>Pages:";
        for (size_t k = 0; k < pages; ++k) {
            const gallery_picture& first = g_.pictures_[first_of_page_[k]];
            const gallery_picture& last = g_.pictures_[first_of_page_[k + 1] - 1];
            out += " <a href=\"" + page_name(k) + "\"";
            if (k == page) out += " aria-current=\"page\"";
            append_formatted(out, ">%zu (%03X&ndash;%03X)</a>", k + 1, unsigned(first.entry), unsigned(last.entry));
        }
    }
    const std::string first_page = page == 0 ? "" : page_name(0);
    if (!g_.problems_.empty())
        append_formatted(out, "<br><a href=\"%s#problems\">Pictures from records cut short (%zu)</a>", first_page.c_str(),
                         g_.problems_.size());
    size_t missing = 0;
    for (const auto& run : g_.missing_) missing += size_t(run.last - run.first + 1);
    if (missing)
        append_formatted(out, "<br><a href=\"%s#not-written\">Entries not written (%zu)</a>", first_page.c_str(), missing);
    out += "</nav>\n";
}

// The filters: a target for each kind the page shows, which hides the other kinds'
// entries, and links to them.
void gallery_pages::append_filters(std::string& out, const counts& c) const {
    for (entry_kind kind : SHOWN_KINDS)
        if (c.of_kind[int(kind)]) append_formatted(out, "<span id=\"show-%s\"></span>", kind_name(kind));
    out += "\n<nav class=\"kinds\">Show: <a href=\"#pictures\">all</a>";
    for (entry_kind kind : SHOWN_KINDS)
        if (c.of_kind[int(kind)])
            append_formatted(out, " <a href=\"#show-%s\">%s (%d)</a>", kind_name(kind), kind_name(kind), c.of_kind[int(kind)]);
    out += "</nav>\n";
}

void gallery_pages::append_figure(std::string& out, const gallery_picture& p, size_t i) const {
    const std::string name = file_of(p);
    out += "<figure>";
    if (!has_pixels(p)) {
        out += "<div class=\"empty\">empty picture</div>";
    } else {
        out += "<a class=\"card\" href=\"#zoom-";
        append_escaped(out, name);
        out += "\"";
        if (p.palette != NO_PALETTE) append_formatted(out, " data-palette=\"%u\"", unsigned(p.palette));
        // An animation's first frame is the entry's own picture: what it shows still.
        const gallery_picture* still = nullptr;
        if (p.animation_frames)
            for (size_t k = i; k-- > 0 && !still;)
                if (is_entry_picture(g_.pictures_[k])) still = &g_.pictures_[k];
        if (still && (!still->written || !has_pixels(*still))) still = nullptr;
        if (still) {
            out += " data-still=\"";
            append_escaped(out, file_of(*still));
            out += "\"><picture><source media=\"(prefers-reduced-motion: reduce)\" srcset=\"";
            append_escaped(out, file_of(*still));
            out += "\">";
        } else {
            out += ">";
        }
        out += "<img src=\"";
        append_escaped(out, name);
        append_formatted(out, "\" width=\"%u\" height=\"%u\" loading=\"lazy\" alt=\"", unsigned(p.width), unsigned(p.height));
        append_escaped(out, name);
        out += still ? "\"></picture></a>" : "\"></a>";
    }
    out += "<figcaption>";
    append_escaped(out, name);
    if (!p.written) out += " (no file)";
    append_formatted(out, "<br>entry %03X (%u)", unsigned(p.entry), unsigned(p.entry));
    if (p.frame) append_formatted(out, ", frame %u", unsigned(p.frame));
    if (p.animation_frames) append_formatted(out, ", animation of %u frames", unsigned(p.animation_frames));
    append_formatted(out, "<br>%s, %u &times; %u</figcaption></figure>\n", kind_name(p.kind), unsigned(p.width),
                     unsigned(p.height));
}

// The enlarged view of a picture without the script, shown when its id is the page's
// target, with links to the views of the pictures before and after it.
void gallery_pages::append_view(std::string& out, size_t view, size_t page) const {
    const gallery_picture& p = g_.pictures_[views_[view]];
    const unsigned factor = zoom_factor(p.width, p.height);
    const std::string name = file_of(p);
    out += "<div class=\"zoom\" tabindex=\"-1\" id=\"zoom-";
    append_escaped(out, name);
    out += "\"><p class=\"bar\"><a class=\"close\" href=\"" + entry_link(p.entry, page) + "\">close</a>";
    if (view > 0) out += "<a class=\"previous\" href=\"" + view_link(view - 1, page) + "\">previous</a>";
    if (view + 1 < views_.size()) out += "<a class=\"next\" href=\"" + view_link(view + 1, page) + "\">next</a>";
    out += " ";
    append_escaped(out, name);
    append_formatted(out, ", %u &times; %u, shown ", unsigned(p.width), unsigned(p.height));
    if (factor == 1)
        out += "at its own size";
    else
        append_formatted(out, "%u times as large", factor);
    out += "; <a href=\"";
    append_escaped(out, name);
    out += "\">the file</a></p><a href=\"" + entry_link(p.entry, page) + "\"><img src=\"";
    append_escaped(out, name);
    append_formatted(out, "\" width=\"%u\" height=\"%u\" data-scale=\"%u\" loading=\"lazy\" alt=\"",
                     unsigned(p.width * factor), unsigned(p.height * factor), factor);
    append_escaped(out, name);
    out += "\"></a></div>\n";
}

void gallery_pages::append_problems(std::string& out) const {
    if (g_.problems_.empty()) return;
    append_formatted(out, "<section class=\"problems\" id=\"problems\">\n<h2>Pictures from records cut short (%zu)</h2>\n<ul>\n",
                     g_.problems_.size());
    std::string file;
    for (const auto& p : g_.problems_) {
        build_file_name(file, naming_, p.first);
        out += "<li><a href=\"" + entry_link(p.first, 0) + "\">";
        append_escaped(out, file);
        append_formatted(out, "</a> (entry %03X): ", unsigned(p.first));
        append_escaped(out, p.reason);
        out += "</li>\n";
    }
    out += "</ul>\n</section>\n";
}

// Each run as the run said it. Every entry of it whose picture is not on a page gets the
// anchor a picture's entry has, so that a link to it lands here.
void gallery_pages::append_not_written(std::string& out) const {
    if (g_.missing_.empty()) return;
    size_t missing = 0;
    for (const auto& run : g_.missing_) missing += size_t(run.last - run.first + 1);
    append_formatted(out, "<section class=\"not-written\" id=\"not-written\">\n<h2>Entries not written (%zu)</h2>\n<ul>\n", missing);
    std::string file;
    for (const auto& m : g_.missing_) {
        out += "<li>";
        for (int n = m.first; n <= m.last; ++n)
            if (size_t(n) >= shown_.size() || !shown_[size_t(n)]) append_formatted(out, "<span id=\"entry-%03X\"></span>", unsigned(n));
        build_file_name(file, naming_, m.first);
        append_escaped(out, file);
        if (m.last == m.first) {
            append_formatted(out, " (entry %03X): ", unsigned(m.first));
        } else {
            out += " to ";
            build_file_name(file, naming_, m.last);
            append_escaped(out, file);
            append_formatted(out, " (entries %03X to %03X): ", unsigned(m.first), unsigned(m.last));
        }
        append_escaped(out, m.reason);
        out += "</li>\n";
    }
    out += "</ul>\n</section>\n";
}

std::string gallery_pages::page_text(size_t page) const {
    const std::vector<gallery_picture>& pictures = g_.pictures_;
    const size_t begin = first_of_page_[page], end = first_of_page_[page + 1], pages = first_of_page_.size() - 1;
    counts c;
    for (size_t i = begin; i < end; ++i)
        if (is_entry_picture(pictures[i])) {
            ++c.entries;
            ++c.of_kind[int(pictures[i].kind)];
        }
    std::string out;
    out.reserve(8192 + 900 * (end - begin));  // about what a picture's figure and view take
    out = "<!DOCTYPE html>\n<html lang=\"en\"";
    if (page > 0) out += " data-page-before=\"" + page_name(page - 1) + "\"";
    if (page + 1 < pages) out += " data-page-after=\"" + page_name(page + 1) + "\"";
    if (!g_.palettes_.empty()) out += " data-palettes=\"" + std::string(PALETTE_FILE) + "\"";
    out += ">\n<head>\n<meta charset=\"utf-8\">\n<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
           "<meta name=\"color-scheme\" content=\"light dark\">\n<title>CG.KWZ pictures";
    if (pages > 1) append_formatted(out, ", page %zu of %zu", page + 1, pages);
    out += "</title>\n<style>\n";
    out += GALLERY_STYLE;
    // Each kind's filter hides the entries of the other kinds, and marks its own link.
    for (entry_kind kind : SHOWN_KINDS)
        append_formatted(out, "#show-%s:target ~ .pictures .entry:not(.kind-%s) { display: none; }\n"
                              "#show-%s:target ~ .kinds a[href=\"#show-%s\"] { font-weight: bold; text-decoration: none; "
                              "background: var(--active); color: var(--active-text); }\n",
                         kind_name(kind), kind_name(kind), kind_name(kind), kind_name(kind));
    out += "</style>\n";
    out += GALLERY_SCRIPT;
    out += "</head>\n<body>\n<h1>CG.KWZ pictures</h1>\n";
    append_formatted(out, "<p>%zu pictures of %d entries", pictures.size(), entries_);
    if (pages > 1) append_formatted(out, "; on this page, page %zu of %zu, %zu of %d", page + 1, pages, end - begin, c.entries);
    out += ".</p>\n";
    append_index(out, page);
    append_filters(out, c);
    out += "<div class=\"pictures\" id=\"pictures\">\n";
    size_t problem = 0;
    for (size_t i = begin; i < end; ++i) {
        const gallery_picture& p = pictures[i];
        if (is_entry_picture(p)) {
            if (i > begin) out += "</div>\n";
            append_formatted(out, "<div class=\"entry kind-%s\" id=\"entry-%03X\">\n", kind_name(p.kind), unsigned(p.entry));
            while (problem < g_.problems_.size() && g_.problems_[problem].first < p.entry) ++problem;
            for (; problem < g_.problems_.size() && g_.problems_[problem].first == p.entry; ++problem) {
                out += "<p class=\"problem\">";
                append_escaped(out, g_.problems_[problem].reason);
                out += "</p>\n";
            }
        }
        append_figure(out, p, i);
    }
    if (end > begin) out += "</div>\n";
    out += "</div>\n";
    if (pages > 1) {
        out += "<nav class=\"pages\">";
        if (page > 0) out += "<a href=\"" + page_name(page - 1) + "\">previous page</a> ";
        if (page + 1 < pages) out += "<a href=\"" + page_name(page + 1) + "\">next page</a>";
        out += "</nav>\n";
    }
    if (page == 0) {
        append_problems(out);
        append_not_written(out);
    }
    for (size_t i = begin; i < end; ++i)
        if (view_of_[i] != SIZE_MAX) append_view(out, view_of_[i], page);
    out += "</body>\n</html>\n";
    return out;
}

std::vector<gallery_file> gallery_pages::files() const {
    std::vector<gallery_file> out;
    for (size_t page = 0; page + 1 < first_of_page_.size(); ++page) out.push_back({page_name(page), page_text(page)});
    if (!g_.palettes_.empty()) {
        // Each palette as the colours its words stand for, six hexadecimal digits each.
        std::string script = "tivokaPalettes([\n";
        for (const std::string& words : g_.palettes_) {
            script += &words == &g_.palettes_.front() ? "\"" : ",\n\"";
            for (size_t i = 0; i + 1 < words.size(); i += 2) {
                const uint32_t word = uint32_t(uint8_t(words[i])) << 8 | uint8_t(words[i + 1]);
                append_formatted(script, "%02x%02x%02x", colour_red(word), colour_green(word), colour_blue(word));
            }
            script += "\"";
        }
        script += "\n]);\n";
        out.push_back({PALETTE_FILE, script});
    }
    return out;
}

void gallery::reserve(int entries) {
    pictures_.reserve(size_t(entries));
    missing_.reserve(size_t(entries));
}

void gallery::record(gallery_picture p, const picture& image) {
    if (image.palette && image.palette_size) {
        std::string words(reinterpret_cast<const char*>(image.palette), size_t(image.palette_size) * 2);
        const auto found = palette_numbers_.find(words);
        if (found != palette_numbers_.end()) {
            p.palette = found->second;
        } else {
            p.palette = uint32_t(palettes_.size());
            palette_numbers_.emplace(words, p.palette);
            palettes_.push_back(std::move(words));
        }
    }
    pictures_.push_back(p);
}

void gallery::problem(int n, const std::string& reason) { problems_.push_back({uint16_t(n), uint16_t(n), reason}); }

void gallery::not_written(int first, int last, const std::string& reason) {
    missing_.push_back({uint16_t(first), uint16_t(last), reason});
}

std::vector<gallery_file> gallery::files(const output_naming& naming, int entries) const {
    return gallery_pages(*this, naming, entries).files();
}

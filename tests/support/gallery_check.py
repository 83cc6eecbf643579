#!/usr/bin/env python3
"""Checks the gallery page (index.html) of an output folder against the folder itself,
with nothing but Python's standard library.

    gallery_check.py FOLDER [EMPTY [NOT_WRITTEN]]

The page must be well-formed HTML5 (the doctype, html with a language, head with a
character set and a title, every element closed in order, no id twice), self-contained
(no script but its own inline one, no link or stylesheet, no address with a scheme or
from the root), and show
every picture file of the folder exactly once, as an image of its width and height that
loads lazily inside a link to the file, in entry order, each entry's frames in the
entry's own group after its picture, and its animation (CGKWZxxx_ANIM.PNG) there when the
folder has one. Each picture links to its enlarged view, a whole factor of at least 1
of its size, which links back to its entry and to the file, and to the views of the
pictures before and after it in the page's order; each kind's filter link counts the
groups it shows; every link of the index at the top lands on an element of the page.
NOT_WRITTEN, the entries (hexadecimal, separated by commas) the page must list as not
written, in runs, each with a reason and each entry with its anchor. EMPTY is how many pictures without pixels the page
shows as text (default 0), whether their files (BMP) exist or not (PNG). Prints what is
wrong and ends with status 1 if anything is.
"""
import html.parser
import os
import re
import struct
import sys

VOID = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "source", "track", "wbr"}
NAME = re.compile(r"^CGKWZ([0-9A-F]{3})(?:_([0-9A-F]{2}|ANIM))?\.(BMP|PNG)$")


def size_of(path):
    data = open(path, "rb").read(32)
    if data[:2] == b"BM":
        return struct.unpack("<ii", data[18:26])
    return struct.unpack(">II", data[16:24])


class Page(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.problems, self.open, self.ids = [], [], set()
        self.doctype = self.lang = self.charset = self.title = False
        self.images, self.links, self.empty_texts = [], [], 0
        self.groups = []  # each entry's group: the file names of its images, in order
        self.group_kinds = []  # each group's kind, from its class
        self.labels = {}  # each kind's filter label: its text
        self.label_for = None
        self.in_empty = False
        self.zoom = None  # the enlarged view being read: its id, links and image
        self.zooms = {}
        self.in_nav = False
        self.index_links = []
        self.missing_texts = []  # each line of the list of entries not written
        self.missing_item = None
        self.in_missing = self.in_kinds = False

    def handle_decl(self, decl):
        self.doctype = self.doctype or decl.lower() == "doctype html"

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag in ("link", "iframe", "object", "embed", "base") or (tag == "script" and "src" in a):
            self.problems.append("a <%s> element" % tag)
        if "id" in a:
            if a["id"] in self.ids:
                self.problems.append("id %s twice" % a["id"])
            self.ids.add(a["id"])
        for key in ("src", "href"):
            if key in a and (":" in a[key] or a[key].startswith("/")):
                self.problems.append("%s=%r leaves the folder" % (key, a[key]))
        if tag == "html":
            self.lang = bool(a.get("lang"))
        if tag == "meta" and a.get("charset", "").lower() == "utf-8":
            self.charset = True
        if tag == "div" and "entry" in a.get("class", "").split():
            self.groups.append([])
            kinds = [c[5:] for c in a.get("class", "").split() if c.startswith("kind-")]
            self.group_kinds.append(kinds[0] if kinds else None)
        if tag == "nav" and a.get("class") == "kinds":
            self.in_kinds = True
        if tag == "a" and self.in_kinds and a.get("href", "").startswith("#show-"):
            self.label_for = a["href"][6:]
            self.labels[self.label_for] = ""
        if tag == "div" and a.get("class") == "empty":
            self.in_empty = True
        if tag == "div" and a.get("class") == "zoom":
            self.zoom = {"id": a.get("id"), "links": [], "img": None}
        if tag == "nav":
            self.in_nav = True
        if tag == "section" and a.get("id") == "not-written":
            self.in_missing = True
        if tag == "li" and self.in_missing:
            self.missing_item = len(self.missing_texts)
            self.missing_texts.append("")
        if tag == "a":
            if self.zoom is not None:
                self.zoom["links"].append(a.get("href"))
            elif self.in_nav:
                self.index_links.append(a.get("href"))
            else:
                self.links.append(a.get("href"))
        if tag == "img":
            if a.get("loading") != "lazy" or not a.get("alt") or not self.open or self.open[-1] != "a":
                self.problems.append("img %r not lazy, without alt or not in a link" % a.get("src"))
            if self.zoom is not None:
                self.zoom["img"] = (a.get("src"), int(a.get("width")), int(a.get("height")), int(a.get("data-scale", 0)))
            else:
                self.images.append((a.get("src"), a.get("width"), a.get("height")))
                if self.groups:
                    self.groups[-1].append(a.get("src"))
        if tag not in VOID:
            self.open.append(tag)

    def handle_endtag(self, tag):
        if tag == "a":
            self.label_for = None
        if tag == "nav":
            self.in_nav = self.in_kinds = False
        if tag == "section":
            self.in_missing = False
        if tag == "li":
            self.missing_item = None
        if tag == "div" and self.zoom is not None and self.open and self.open[-1] == "div":
            self.zooms[self.zoom["id"]] = self.zoom
            self.zoom = None
        if tag in VOID:
            return
        if not self.open or self.open[-1] != tag:
            self.problems.append("</%s> closes %r" % (tag, self.open[-1] if self.open else None))
            return
        self.open.pop()

    def handle_data(self, data):
        if self.missing_item is not None:
            self.missing_texts[self.missing_item] += data
        if self.label_for is not None and self.open and self.open[-1] == "a":
            self.labels[self.label_for] += data
        if self.open and self.open[-1] == "title" and data.strip():
            self.title = True
        if self.in_empty and "empty picture" in data:
            self.empty_texts += 1
            self.in_empty = False
            if self.groups:
                self.groups[-1].append(None)


def main():
    folder = sys.argv[1]
    empty_count = int(sys.argv[2]) if len(sys.argv) > 2 else 0
    not_written = set(sys.argv[3].split(",")) if len(sys.argv) > 3 and sys.argv[3] else set()
    page = Page()
    page.feed(open(os.path.join(folder, "index.html"), encoding="utf-8").read())
    page.close()
    problems = list(page.problems)
    for ok, what in ((page.doctype, "<!DOCTYPE html>"), (page.lang, "html lang"), (page.charset, "meta charset"),
                     (page.title, "a title"), (not page.open, "every element closed")):
        if not ok:
            problems.append("no %s" % what)
    files = sorted(n for n in os.listdir(folder) if NAME.match(n))
    sizes = {n: tuple(size_of(os.path.join(folder, n))) for n in files}
    empty = {n for n in files if 0 in sizes[n]}
    shown = [src for src, _, _ in page.images]
    if sorted(shown) != sorted(set(shown)) or set(shown) != set(files) - empty:
        problems.append("images %d, files %d: they differ" % (len(shown), len(files)))
    for src, width, height in page.images:
        if src in sizes and (int(width), int(height)) != sizes[src]:
            problems.append("%s shown as %sx%s" % (src, width, height))
    if set(page.links) != {"#zoom-" + src for src in shown}:
        problems.append("the pictures' links are not to their enlarged views")
    for src, width, height in page.images:
        zoom = page.zooms.get("zoom-" + src)
        if zoom is None or zoom["img"] is None:
            problems.append("%s has no enlarged view" % src)
            continue
        name, big_width, big_height, scale = zoom["img"]
        entry = "#entry-" + NAME.match(src).group(1)
        if name != src or scale < 1 or (big_width, big_height) != (int(width) * scale, int(height) * scale):
            problems.append("%s enlarged as %s %dx%d (%d times)" % (src, name, big_width, big_height, scale))
        if src not in zoom["links"] or entry not in zoom["links"]:
            problems.append("%s's enlarged view links to %r" % (src, zoom["links"]))
    # Each enlarged view leads to the one before it and the one after it, in the page's order.
    for i, src in enumerate(shown):
        zoom = page.zooms.get("zoom-" + src)
        if zoom is None:
            continue
        around = {"#zoom-" + shown[j] for j in (i - 1, i + 1) if 0 <= j < len(shown)}
        if around != {link for link in zoom["links"] if link.startswith("#zoom-")}:
            problems.append("%s's enlarged view leads to %r" % (src, zoom["links"]))
    for link in page.index_links:
        if not link.startswith("#") or link[1:] not in page.ids:
            problems.append("the index's link %r lands on nothing" % link)
    listed = set()
    for text in page.missing_texts:
        run = re.search(r"\(entry ([0-9A-F]{3})\)|\(entries ([0-9A-F]{3}) to ([0-9A-F]{3})\)", text)
        if not run:
            problems.append("a line of entries not written names none: %r" % text)
            continue
        first, last = (run.group(1), run.group(1)) if run.group(1) else (run.group(2), run.group(3))
        listed |= {"%03X" % n for n in range(int(first, 16), int(last, 16) + 1)}
        if ": " not in text or not text.split(": ", 1)[1].strip():
            problems.append("entries %s to %s are listed without a reason: %r" % (first, last, text))
    if listed != not_written:
        problems.append("entries not written listed: %r, expected %r" % (sorted(listed), sorted(not_written)))
    for code in listed:
        if "entry-" + code not in page.ids:
            problems.append("entry %s not written has no anchor" % code)
    if page.empty_texts != empty_count:
        problems.append("%d empty pictures shown as text, %d expected" % (page.empty_texts, empty_count))
    for kind, text in page.labels.items():
        if kind == "all":
            continue
        shown_groups = page.group_kinds.count(kind)
        if text != "%s (%d)" % (kind, shown_groups):
            problems.append("the label %r shows %d entries" % (text, shown_groups))
    order = []
    for group in page.groups:
        named = [g for g in group if g]
        entries = {NAME.match(g).group(1) for g in named}
        if len(entries) > 1:
            problems.append("a group of several entries: %r" % named)
        frames = [NAME.match(g).group(2) or "00" for g in named]
        if frames and frames[-1] == "ANIM":
            frames.pop()
        if frames != sorted(frames) or (frames and frames[0] != "00" and group[0] is not None):
            problems.append("frames out of order: %r" % named)
        order += sorted(entries)
    if order != sorted(order):
        problems.append("entries out of order")
    for problem in problems:
        print(problem)
    print("%d pictures and %d empty ones in %d groups" % (len(shown), page.empty_texts, len(page.groups)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

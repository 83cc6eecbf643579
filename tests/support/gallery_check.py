#!/usr/bin/env python3
"""Checks the gallery (index.html, and index-2.html and on when it has several pages) of
an output folder against the folder itself, with nothing but Python's standard library.

    gallery_check.py FOLDER [EMPTY [NOT_WRITTEN]]

Each page must be well-formed HTML5 (the doctype, html with a language, head with a
character set and a title, every element closed in order, no id twice), self-contained
(no script but its own inline one and the gallery's palettes, no link or stylesheet, no
address with a scheme or from the root), of fewer than 100,000 elements. The pages
together show every picture file of the folder exactly once, as an image of its width
and height that loads lazily inside a link to its enlarged view, in entry order, each
entry's whole group (its frames after its picture, its animation there when the folder
has one) on one page; an animation's still for reduced motion is its entry's picture.
Each enlarged view, on the page of its picture, is a whole factor of at least 1 of its
size, links back to its entry and to the file, and to the views of the pictures before
and after it in the pages' order, across pages too. Each kind's filter link counts the
groups of its page; every link of an index lands on an element of the page it names. A
palette picture's palette (index-palettes.js) is the colours its file holds, entry by
entry. NOT_WRITTEN, the entries (hexadecimal, separated by commas) the first page must
list as not written, in runs, each with a reason and each entry with its anchor. EMPTY
is how many pictures without pixels the pages show as text (default 0), whether their
files (BMP) exist or not (PNG). Prints what is wrong and ends with status 1 if anything
is.
"""
import html.parser
import json
import os
import re
import struct
import sys
import zlib

VOID = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "source", "track", "wbr"}
NAME = re.compile(r"^CGKWZ([0-9A-F]{3})(?:_([0-9A-F]{2}|ANIM))?\.(BMP|PNG)$")
PAGE = re.compile(r"^index(?:-([1-9][0-9]*))?\.html$")
PALETTES = "index-palettes.js"


def size_of(path):
    data = open(path, "rb").read(32)
    if data[:2] == b"BM":
        return struct.unpack("<ii", data[18:26])
    return struct.unpack(">II", data[16:24])


def palette_of(path):
    """The palette a BMP or PNG file holds, as hexadecimal colours; None for none."""
    data = open(path, "rb").read()
    if data[:2] == b"BM":
        header, = struct.unpack_from("<I", data, 14)
        depth, = struct.unpack_from("<H", data, 28)
        if depth > 8:
            return None
        used, = struct.unpack_from("<I", data, 46)
        count = used or 1 << depth
        at = 14 + header
        return ["%02x%02x%02x" % (data[at + 4 * i + 2], data[at + 4 * i + 1], data[at + 4 * i]) for i in range(count)]
    at = 8
    while at + 8 <= len(data):
        length, kind = struct.unpack_from(">I4s", data, at)
        body = data[at + 8:at + 8 + length]
        if kind == b"PLTE":
            return ["%02x%02x%02x" % tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        if kind == b"IDAT":
            return None
        at += 12 + length
    return None


class Page(html.parser.HTMLParser):
    def __init__(self, name):
        super().__init__(convert_charrefs=True)
        self.name = name
        self.problems, self.open, self.ids = [], [], set()
        self.doctype = self.lang = self.charset = self.title = False
        self.elements = 0
        self.images, self.links, self.empty_texts = [], [], 0
        self.palettes = {}  # each card's picture: the palette it names
        self.stills = {}  # each animation: the still it shows under reduced motion
        self.groups = []  # each entry's group: the file names of its images, in order
        self.group_kinds = []  # each group's kind, from its class
        self.labels = {}  # each kind's filter label: its text
        self.label_for = None
        self.in_empty = False
        self.card = None  # the attributes of the card being read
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
        self.elements += 1
        if tag in ("link", "iframe", "object", "embed", "base") or (tag == "script" and "src" in a):
            self.problems.append("a <%s> element" % tag)
        if "id" in a:
            if a["id"] in self.ids:
                self.problems.append("id %s twice" % a["id"])
            self.ids.add(a["id"])
        for key in ("src", "href", "srcset", "data-palettes", "data-page-before", "data-page-after"):
            if key in a and (":" in a[key] or a[key].startswith("/")):
                self.problems.append("%s=%r leaves the folder" % (key, a[key]))
        if tag == "html":
            self.lang = bool(a.get("lang"))
            if a.get("data-palettes") not in (None, PALETTES):
                self.problems.append("the palettes are in %r" % a["data-palettes"])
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
                self.card = a if a.get("class") == "card" else None
        if tag == "source" and self.card is not None:
            self.card["source"] = a.get("srcset")
        if tag == "img":
            in_link = self.open and (self.open[-1] == "a" or self.open[-2:] == ["a", "picture"])
            if a.get("loading") != "lazy" or not a.get("alt") or not in_link:
                self.problems.append("img %r not lazy, without alt or not in a link" % a.get("src"))
            if self.zoom is not None:
                self.zoom["img"] = (a.get("src"), int(a.get("width")), int(a.get("height")), int(a.get("data-scale", 0)))
            else:
                self.images.append((a.get("src"), a.get("width"), a.get("height")))
                if self.groups:
                    self.groups[-1].append(a.get("src"))
                if self.card is not None:
                    if "data-palette" in self.card:
                        self.palettes[a.get("src")] = int(self.card["data-palette"])
                    if "data-still" in self.card or "source" in self.card:
                        self.stills[a.get("src")] = (self.card.get("data-still"), self.card.get("source"))
        if tag not in VOID:
            self.open.append(tag)

    def handle_endtag(self, tag):
        if tag == "a":
            self.label_for = None
            self.card = None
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


def read_palettes(folder):
    path = os.path.join(folder, PALETTES)
    if not os.path.exists(path):
        return None
    text = open(path, encoding="ascii").read().strip()
    if not text.startswith("tivokaPalettes(") or not text.endswith(");"):
        return []
    return json.loads(text[len("tivokaPalettes("):-2])


def main():
    folder = sys.argv[1]
    empty_count = int(sys.argv[2]) if len(sys.argv) > 2 else 0
    not_written = set(sys.argv[3].split(",")) if len(sys.argv) > 3 and sys.argv[3] else set()
    names = sorted((int(m.group(1) or 1), n) for n in os.listdir(folder) for m in [PAGE.match(n)] if m)
    problems = []
    if [number for number, _ in names] != list(range(1, len(names) + 1)):
        problems.append("the pages are %r" % [n for _, n in names])
    pages = []
    for _, name in names:
        page = Page(name)
        page.feed(open(os.path.join(folder, name), encoding="utf-8").read())
        page.close()
        pages.append(page)
        problems += ["%s: %s" % (name, p) for p in page.problems]
        for ok, what in ((page.doctype, "<!DOCTYPE html>"), (page.lang, "html lang"), (page.charset, "meta charset"),
                         (page.title, "a title"), (not page.open, "every element closed"),
                         (page.elements < 100000, "fewer than 100,000 elements (%d)" % page.elements)):
            if not ok:
                problems.append("%s: no %s" % (name, what))
    by_name = {page.name: page for page in pages}

    def target(link, page):
        """The page a link goes to, and its anchor; None for a page that is not there."""
        file, _, anchor = link.partition("#")
        return (by_name.get(file) if file else page), anchor

    files = sorted(n for n in os.listdir(folder) if NAME.match(n))
    sizes = {n: tuple(size_of(os.path.join(folder, n))) for n in files}
    empty = {n for n in files if 0 in sizes[n]}
    shown = [src for page in pages for src, _, _ in page.images]
    page_of = {src: page for page in pages for src, _, _ in page.images}
    if len(shown) != len(set(shown)) or set(shown) != set(files) - empty:
        problems.append("images %d, files %d: they differ" % (len(shown), len(files)))
    for page in pages:
        for src, width, height in page.images:
            if src in sizes and (int(width), int(height)) != sizes[src]:
                problems.append("%s shown as %sx%s" % (src, width, height))
        if set(page.links) != {"#zoom-" + src for src, _, _ in page.images}:
            problems.append("%s: the pictures' links are not to their enlarged views" % page.name)
        for src, (still, source) in page.stills.items():
            group = [g for g in page.groups if src in g][0]
            if still != source or still != group[0] or not still or not os.path.exists(os.path.join(folder, still)):
                problems.append("%s's still is %r (%r), its entry's picture %r" % (src, still, source, group[0]))
    # Each view, on its picture's page, leads to the one before it and the one after it.
    for i, src in enumerate(shown):
        page = page_of[src]
        zoom = page.zooms.get("zoom-" + src)
        if zoom is None or zoom["img"] is None:
            problems.append("%s has no enlarged view" % src)
            continue
        name, big_width, big_height, scale = zoom["img"]
        width, height = sizes[src]
        if name != src or scale < 1 or (big_width, big_height) != (width * scale, height * scale):
            problems.append("%s enlarged as %s %dx%d (%d times)" % (src, name, big_width, big_height, scale))
        entry = "entry-" + NAME.match(src).group(1)
        back = [l for l in zoom["links"] if target(l, page) == (page, entry)]
        if src not in zoom["links"] or not back:
            problems.append("%s's enlarged view links to %r" % (src, zoom["links"]))
        around = {(page_of[shown[j]].name, "zoom-" + shown[j]) for j in (i - 1, i + 1) if 0 <= j < len(shown)}
        views = set()
        for link in zoom["links"]:
            to, anchor = target(link, page)
            if anchor.startswith("zoom-"):
                views.add((to.name if to else link, anchor))
        if around != views:
            problems.append("%s's enlarged view leads to %r" % (src, zoom["links"]))
    for page in pages:
        for link in page.index_links:
            to, anchor = target(link, page)
            if to is None or (anchor and anchor not in to.ids):
                problems.append("%s: the index's link %r lands on nothing" % (page.name, link))
        for kind, text in page.labels.items():
            if kind == "all":
                continue
            groups = page.group_kinds.count(kind)
            if text != "%s (%d)" % (kind, groups):
                problems.append("%s: the label %r shows %d entries" % (page.name, text, groups))
    # The palettes, held to the files' own.
    palettes = read_palettes(folder)
    for page in pages:
        for src, number in page.palettes.items():
            own = palette_of(os.path.join(folder, src))
            if palettes is None or number >= len(palettes):
                problems.append("%s names palette %d, which is not there" % (src, number))
            elif own is None or re.findall("......", palettes[number]) != own:
                problems.append("%s: palette %d is not its file's" % (src, number))
    for src in shown:
        if src not in page_of[src].palettes and palette_of(os.path.join(folder, src)) and not src.endswith("_ANIM.PNG"):
            problems.append("%s has a palette the page does not name" % src)
    first = pages[0] if pages else Page("")
    listed = set()
    for text in first.missing_texts:
        run = re.search(r"\(entry ([0-9A-F]{3})\)|\(entries ([0-9A-F]{3}) to ([0-9A-F]{3})\)", text)
        if not run:
            problems.append("a line of entries not written names none: %r" % text)
            continue
        a, b = (run.group(1), run.group(1)) if run.group(1) else (run.group(2), run.group(3))
        listed |= {"%03X" % n for n in range(int(a, 16), int(b, 16) + 1)}
        if ": " not in text or not text.split(": ", 1)[1].strip():
            problems.append("entries %s to %s are listed without a reason: %r" % (a, b, text))
    if listed != not_written:
        problems.append("entries not written listed: %r, expected %r" % (sorted(listed), sorted(not_written)))
    for code in listed:
        if "entry-" + code not in first.ids:
            problems.append("entry %s not written has no anchor" % code)
    texts = sum(page.empty_texts for page in pages)
    if texts != empty_count:
        problems.append("%d empty pictures shown as text, %d expected" % (texts, empty_count))
    order = []
    for page in pages:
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
    if order != sorted(order) or len(order) != len(set(order)):
        problems.append("entries out of order, or on two pages")
    for problem in problems:
        print(problem)
    print("%d pictures and %d empty ones in %d groups on %d pages" %
          (len(shown), texts, sum(len(p.groups) for p in pages), len(pages)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

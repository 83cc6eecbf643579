// The gallery page's own style and script, written into the page itself: nothing comes
// from elsewhere.
#pragma once

// Before the rules of each kind's filter, which the page adds. Light or dark as the
// system is; on a narrow screen three pictures a row and links a finger can hit; the
// enlarged view without the script (.zoom) and the script's dialog (.viewer).
constexpr const char* GALLERY_STYLE = R"(:root { --page: #f2f2f2; --card: #fff; --line: #ccc; --text: #222; --link: #0645ad;
  --active: #0645ad; --active-text: #fff; --ring: #1a73e8; --problem: #a00; --check: #ddd; color-scheme: light dark; }
@media (prefers-color-scheme: dark) {
  :root { --page: #161616; --card: #242424; --line: #444; --text: #e6e6e6; --link: #8ab4f8; --active: #8ab4f8;
    --active-text: #111; --ring: #8ab4f8; --problem: #ff8a80; --check: #555; }
}
body { font-family: sans-serif; margin: 1em; background: var(--page); color: var(--text); }
a { color: var(--link); }
:focus-visible, .returned:focus { outline: 3px solid var(--ring); outline-offset: 2px; }
body:has(.zoom:target), body.viewing { overflow: hidden; }
.kinds { margin: 1em 0; line-height: 1.8; }
.kinds a { margin-right: 0.6em; white-space: nowrap; padding: 0.1em 0.3em; border-radius: 3px; }
.pictures { display: flex; flex-wrap: wrap; gap: 12px; align-items: flex-start; }
.entry { display: flex; flex-wrap: wrap; gap: 6px; background: var(--card); border: 1px solid var(--line); padding: 6px;
  max-width: 100%; box-sizing: border-box; }
.entry .problem { flex-basis: 100%; margin: 0; font-size: 12px; color: var(--problem); }
figure { margin: 0; max-width: 100%; }
img { display: block; max-width: min(100%, 640px); height: auto; image-rendering: pixelated;
  background: repeating-conic-gradient(var(--check) 0 25%, transparent 0 50%) 0 0 / 16px 16px; }
figcaption { font-size: 12px; margin-top: 3px; overflow-wrap: anywhere; }
.empty { width: 120px; height: 48px; display: flex; align-items: center; justify-content: center;
  border: 1px dashed #999; font-size: 12px; }
nav { margin: 1em 0; line-height: 1.8; }
nav a { margin-right: 0.6em; white-space: nowrap; }
nav a[aria-current] { font-weight: bold; }
@media (max-width: 600px), (pointer: coarse) {
  body { margin: 0.5em; }
  nav, .kinds { line-height: 1; }
  nav a, .kinds a { display: inline-block; min-height: 44px; line-height: 44px; padding: 0 0.5em; margin: 0 0.2em 0.3em 0; }
}
@media (max-width: 600px) {
  .pictures { gap: 6px; }
  .entry { padding: 4px; gap: 4px; }
  .entry img { max-width: 88px; max-height: 88px; width: auto; height: auto; }
  figure { width: 88px; }
  figcaption { font-size: 10px; }
}
.zoom { display: none; }
.zoom:target { display: block; position: fixed; inset: 0; overflow: auto; z-index: 10; padding: 1em;
  background: rgba(20, 20, 20, 0.92); color: #eee; text-align: center; outline: none; }
.js .zoom:target { display: none; }
.zoom:target img { max-width: none; margin: 1em auto; }
.zoom a { color: #9cf; margin: 0 0.4em; }
.not-written li, .problems li { font-family: monospace; }
.viewer { position: fixed; inset: 0; z-index: 20; background: rgba(12, 12, 12, 0.96); color: #eee; }
.viewer[hidden] { display: none; }
.viewer .bar { position: fixed; top: 0; left: 0; right: 0; display: flex; flex-wrap: wrap; align-items: center; gap: 4px;
  padding: 4px; background: #1e1e1e; z-index: 2; }
.viewer button, .viewer .bar a { min-width: 44px; min-height: 44px; box-sizing: border-box; font-size: 20px;
  background: #333; color: #eee; border: 1px solid #555; border-radius: 4px; cursor: pointer; }
.viewer .bar a { display: inline-flex; align-items: center; padding: 0 0.6em; font-size: 15px; text-decoration: none; }
.viewer button:disabled { opacity: 0.35; cursor: default; }
.viewer .title { margin: 0 0.4em; font-size: 15px; font-weight: normal; flex: 1 1 12em; }
.viewer .stage { position: fixed; top: 0; left: 0; right: 0; bottom: 28px; overflow: auto; overscroll-behavior: contain; }
.viewer .stage img { position: absolute; left: 0; top: 0; max-width: none; margin: 0; transform-origin: 0 0;
  background: none; }
.viewer .status { position: fixed; left: 0; right: 0; bottom: 0; height: 28px; line-height: 28px; padding: 0 8px; margin: 0;
  font: 13px monospace; background: #1e1e1e; white-space: nowrap; overflow: hidden; }
.viewer .palette { position: fixed; right: 0; bottom: 28px; max-height: 70%; overflow: auto; background: #1e1e1e;
  padding: 6px; margin: 0; list-style: none; display: grid; grid-template-columns: repeat(16, 24px); gap: 2px; z-index: 3; }
.viewer .palette[hidden] { display: none; }
.viewer .palette li { width: 24px; height: 24px; font: 9px monospace; display: flex; align-items: flex-end;
  justify-content: flex-start; color: #fff; text-shadow: 0 0 2px #000, 0 0 2px #000; box-sizing: border-box; }
.viewer .palette li.here { outline: 2px solid #fff; outline-offset: -2px; }
@media (prefers-reduced-motion: reduce) { * { transition: none !important; animation: none !important; } }
)";

// The script: one dialog for every picture instead of the page's views, which work
// without it. It opens at the largest factor that fits, counted in screen pixels so that
// each picture pixel covers whole screen pixels whatever the display's scaling; zooms
// with + - 0 and its buttons; pans a picture larger than the window; walks the pictures
// of the kind shown (on to the next page) with the arrow keys, its buttons and a swipe;
// is a modal dialog, the page behind it inert; adds one entry to the history, which Back
// takes away again; shows a palette picture's palette and the pixel under the pointer;
// and gives the focus back to the last picture shown. It stands in the head, so that a
// click before the page has loaded is one on the dialog already.
constexpr const char* GALLERY_SCRIPT = R"(<script>
(() => {
  const root = document.documentElement;
  root.classList.add('js');
  const LARGEST = 32, SMALLEST = 16;  // times as large; and one screen pixel of 16 x 16
  let dialog = null, ui = {}, list = [], at = -1, pushed = false, behind = '', place = 0;
  let zoom = 1, card = null, last = null, palettes = null, colours = null, reader = null, shown = '';
  const nameOf = (a) => decodeURIComponent(a.getAttribute('href').slice(6));
  const kindOf = (a) => { const e = a.closest('.entry'); return e ? (e.className.match(/kind-(\S+)/) || [])[1] : ''; };
  const filter = () => behind.startsWith('#show-') ? behind.slice(6) : '';
  // The cards the arrows walk: those the filter shows, when it shows any on this page.
  const walk = () => {
    const all = [...document.querySelectorAll('a.card')], kind = filter();
    const kept = kind ? all.filter((a) => kindOf(a) === kind) : all;
    return kept.length ? kept : all;
  };
  const cardNamed = (name) => [...document.querySelectorAll('a.card')].find((a) => nameOf(a) === name) || null;
  const loadPalettes = () => {
    if (palettes || !root.dataset.palettes) return;
    palettes = [];
    window.tivokaPalettes = (list) => { palettes = list; if (card) showPalette(); };
    const script = document.createElement('script');
    script.src = root.dataset.palettes;
    document.head.append(script);
  };
  const element = (tag, props, parent) => {
    const e = Object.assign(document.createElement(tag), props);
    if (parent) parent.append(e);
    return e;
  };
  const build = () => {
    dialog = element('div', { className: 'viewer', hidden: true, tabIndex: -1 }, document.body);
    dialog.setAttribute('role', 'dialog');
    dialog.setAttribute('aria-modal', 'true');
    dialog.setAttribute('aria-labelledby', 'viewer-title');
    const bar = ui.bar = element('div', { className: 'bar' }, dialog);
    const button = (name, text, label, act) => {
      const b = element('button', { className: name, type: 'button', textContent: text, title: label }, bar);
      b.setAttribute('aria-label', label);
      b.addEventListener('click', act);
      return b;
    };
    ui.close = button('close', '\u00d7', 'Close (Escape)', () => close());
    ui.previous = button('previous', '\u2039', 'Previous picture (left arrow)', () => step(-1));
    ui.next = button('next', '\u203a', 'Next picture (right arrow)', () => step(1));
    ui.out = button('zoom-out', '\u2212', 'Zoom out (-)', () => setZoom(smaller(zoom)));
    ui.fit = button('zoom-fit', '0', 'Fit the window (0)', () => setZoom(fit()));
    ui.in = button('zoom-in', '+', 'Zoom in (+)', () => setZoom(larger(zoom)));
    ui.paletteButton = button('show-palette', '\u25a6', 'Palette', () => { ui.palette.hidden = !ui.palette.hidden; });
    ui.title = element('h2', { className: 'title', id: 'viewer-title' }, bar);
    ui.file = element('a', { className: 'file', textContent: 'the file' }, bar);
    ui.stage = element('div', { className: 'stage' }, dialog);
    ui.img = element('img', { alt: '', draggable: false }, ui.stage);
    ui.status = element('p', { className: 'status' }, dialog);
    ui.palette = element('ol', { className: 'palette', hidden: true }, dialog);
    ui.palette.setAttribute('aria-label', 'Palette');
    ui.img.addEventListener('load', () => { reader = null; });
    ui.stage.addEventListener('pointermove', (e) => point(e));
    ui.stage.addEventListener('pointerdown', press);
    ui.stage.addEventListener('pointerup', release);
    ui.stage.addEventListener('pointercancel', () => { drag = null; });
  };
  // Zoom as screen pixels a picture pixel: 2, 3, ... or 1/2, 1/3, ... of one.
  const larger = (z) => z < 1 ? 1 / (Math.round(1 / z) - 1) : Math.min(LARGEST, z + 1);
  const smaller = (z) => z > 1 ? z - 1 : 1 / Math.min(SMALLEST, Math.round(1 / z) + 1);
  const size = () => [Number(card.querySelector('img').getAttribute('width')), Number(card.querySelector('img').getAttribute('height'))];
  // The room between the bar and the status line, in screen pixels, a margin left
  // round it; and where it starts. The stage's own box, whatever scroll bars a larger
  // picture gave it.
  const room = () => {
    const ratio = devicePixelRatio || 1, top = Math.ceil(ui.bar.getBoundingClientRect().bottom * ratio);
    const stage = ui.stage.getBoundingClientRect();
    return { top, width: stage.width * ratio - 16 * ratio, height: stage.height * ratio - top - 16 * ratio };
  };
  const fit = () => {
    const [w, h] = size(), r = room();
    const whole = Math.floor(Math.min(r.width / w, r.height / h));
    if (whole >= 1) return Math.min(LARGEST, whole);
    return 1 / Math.min(SMALLEST, Math.ceil(Math.max(w / r.width, h / r.height)));
  };
  // The picture at `z`: drawn by a transform from its own size, which lands its corner
  // and every pixel's edge on whole screen pixels (a layout's own units cannot, at a
  // scale of 1.25 or 1.5); centred when it is smaller than the room, else from the
  // corner, to pan.
  const setZoom = (z) => {
    zoom = z;
    const ratio = devicePixelRatio || 1, [w, h] = size(), r = room();
    const margin = Math.round(8 * ratio), width = w * z, height = h * z;
    const x = width <= r.width ? margin + Math.floor((r.width - width) / 2) : 0;
    const y = r.top + (height <= r.height ? margin + Math.floor((r.height - height) / 2) : 0);
    ui.img.style.width = w + 'px';
    ui.img.style.height = h + 'px';
    ui.img.style.transform = 'matrix(' + z / ratio + ', 0, 0, ' + z / ratio + ', ' + x / ratio + ', ' + y / ratio + ')';
    ui.img.style.imageRendering = z >= 1 ? 'pixelated' : 'auto';
    ui.stage.style.touchAction = width <= r.width && height <= r.height ? 'none' : 'pan-x pan-y';
    const text = z === 1 ? 'at its own size' : z > 1 ? z + ' times as large' : '1/' + Math.round(1 / z) + ' of its size';
    ui.title.textContent = nameOf(card) + ', ' + w + ' \u00d7 ' + h + ', shown ' + text;
    ui.out.disabled = z <= 1 / SMALLEST;
    ui.in.disabled = z >= LARGEST;
  };
  const showPalette = () => {
    const number = card.dataset.palette;
    ui.palette.textContent = '';
    colours = palettes && number !== undefined && palettes[Number(number)] ? palettes[Number(number)].match(/.{6}/g) : null;
    ui.paletteButton.hidden = !card.dataset.palette;
    if (!colours) return;
    colours.forEach((hex, i) => {
      const li = element('li', { textContent: i, title: i + ' #' + hex }, ui.palette);
      li.style.background = '#' + hex;
      li.setAttribute('aria-label', 'index ' + i + ', #' + hex);
    });
  };
  const show = (a) => {
    card = a;
    last = a;
    at = list.indexOf(a);
    const still = a.dataset.still && matchMedia('(prefers-reduced-motion: reduce)').matches;
    const src = still ? a.dataset.still : nameOf(a);
    if (shown !== src) { ui.img.src = src; shown = src; reader = null; }
    ui.img.alt = nameOf(a);
    ui.file.href = nameOf(a);
    ui.previous.disabled = at <= 0 && !root.dataset.pageBefore;
    ui.next.disabled = at >= list.length - 1 && !root.dataset.pageAfter;
    ui.status.textContent = '';
    showPalette();
    setZoom(fit());
  };
  // `from`: the address the view opens over, whose filter it walks and gives back.
  const open = (a, push, from = location.hash) => {
    if (!dialog) build();
    loadPalettes();
    if (dialog.hidden) {
      place = scrollY;
      behind = from.startsWith('#show-') ? from : '';
      pushed = push;
      for (const e of document.body.children) if (e !== dialog) e.inert = true;
      document.body.classList.add('viewing');
      dialog.hidden = false;
    }
    list = walk();
    show(a);
    const address = '#zoom-' + encodeURIComponent(nameOf(a));
    if (push) history.pushState({ tivokaView: nameOf(a) }, '', address);
    else history.replaceState({ tivokaView: nameOf(a) }, '', address);
    ui.close.focus();
  };
  // Out of the dialog: the page as it was, its filter and its place, the focus on the
  // last picture shown.
  const finish = (toCard) => {
    dialog.hidden = true;
    for (const e of document.body.children) e.inert = false;
    document.body.classList.remove('viewing');
    if (toCard && last) last.scrollIntoView({ block: 'center' });
    else scrollTo(0, place);
    if (last) {
      last.classList.add('returned');
      last.addEventListener('blur', () => last && last.classList.remove('returned'), { once: true });
      last.focus();
    }
  };
  const close = () => {
    if (!dialog || dialog.hidden) return;
    if (pushed) {
      pushed = false;
      history.back();  // popstate finishes
      return;
    }
    history.replaceState(null, '', location.pathname + location.search + behind);
    finish(true);
  };
  const step = (d) => {
    const next = at + d;
    if (next >= 0 && next < list.length) {
      show(list[next]);
      history.replaceState({ tivokaView: nameOf(list[next]) }, '', '#zoom-' + encodeURIComponent(nameOf(list[next])));
      return;
    }
    const page = d > 0 ? root.dataset.pageAfter : root.dataset.pageBefore;
    if (page) location.replace(page + '#' + (d > 0 ? 'first' : 'last') + (filter() ? '-' + filter() : ''));
  };
  // The pixel under the pointer: its place, and its colour and index where the page may
  // read the picture (from a web server; a page from file:// may not).
  const point = (e) => {
    if (!card || e.target !== ui.img) return;
    const [w, h] = size(), box = ui.img.getBoundingClientRect();
    const x = Math.floor((e.clientX - box.left) / box.width * w), y = Math.floor((e.clientY - box.top) / box.height * h);
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    let text = '(' + x + ', ' + y + ')';
    if (reader === null && ui.img.complete && ui.img.naturalWidth) {
      try {
        const canvas = element('canvas', { width: w, height: h });
        const context = canvas.getContext('2d', { willReadFrequently: true });
        context.drawImage(ui.img, 0, 0);
        context.getImageData(0, 0, 1, 1);
        reader = context;
      } catch (error) {
        reader = false;
      }
    }
    for (const li of ui.palette.querySelectorAll('.here')) li.classList.remove('here');
    if (reader === null) {
      ui.status.textContent = text;
      return;
    }
    if (reader) {
      const [r, g, b] = reader.getImageData(x, y, 1, 1).data;
      const hex = [r, g, b].map((v) => v.toString(16).padStart(2, '0')).join('');
      const index = colours ? colours.indexOf(hex) : -1;
      if (index >= 0) {
        text += ' index ' + index;
        if (ui.palette.children[index]) ui.palette.children[index].classList.add('here');
      }
      text += ' #' + hex;
    } else {
      text += ' (its colour and index are shown when the page comes from a web server)';
    }
    ui.status.textContent = text;
  };
  // A swipe goes to the picture before or after, where the picture fits; a drag with
  // the mouse pans one that does not. A tap shows the pixel under it.
  let drag = null;
  const press = (e) => {
    drag = { x: e.clientX, y: e.clientY, left: ui.stage.scrollLeft, top: ui.stage.scrollTop, type: e.pointerType };
    if (e.pointerType === 'mouse' && e.target === ui.img) {
      ui.stage.setPointerCapture(e.pointerId);
      e.preventDefault();
    }
  };
  ui.drag = (e) => {
    if (!drag || drag.type !== 'mouse' || !(e.buttons & 1)) return;
    ui.stage.scrollLeft = drag.left - (e.clientX - drag.x);
    ui.stage.scrollTop = drag.top - (e.clientY - drag.y);
  };
  const release = (e) => {
    if (!drag) return;
    const dx = e.clientX - drag.x, dy = e.clientY - drag.y;
    const fits = ui.stage.scrollWidth <= ui.stage.clientWidth;
    if (drag.type !== 'mouse' && fits && Math.abs(dx) > 50 && Math.abs(dx) > 1.5 * Math.abs(dy)) step(dx < 0 ? 1 : -1);
    else if (Math.abs(dx) < 8 && Math.abs(dy) < 8) point(e);
    drag = null;
  };
  document.addEventListener('pointermove', (e) => ui.drag && ui.drag(e));
  document.addEventListener('click', (event) => {
    const link = event.target.closest && event.target.closest('a');
    if (!link || event.button !== 0 || event.ctrlKey || event.metaKey || event.shiftKey || event.altKey) return;
    const href = link.getAttribute('href') || '';
    if (href.startsWith('#zoom-') && link.classList.contains('card')) {
      event.preventDefault();
      open(link, !dialog || dialog.hidden);
    }
  });
  document.addEventListener('keydown', (event) => {
    if (!dialog || dialog.hidden || event.altKey || event.ctrlKey || event.metaKey) return;
    const key = event.key;
    if (key === 'Escape') close();
    else if (key === 'ArrowLeft') step(-1);
    else if (key === 'ArrowRight') step(1);
    else if (key === '+' || key === '=') setZoom(larger(zoom));
    else if (key === '-' || key === '_') setZoom(smaller(zoom));
    else if (key === '0') setZoom(fit());
    else if (key === 'Tab') {
      // Round the dialog's own controls, never out of it.
      const stops = [...dialog.querySelectorAll('button, a[href]')].filter((e) => !e.disabled && !e.hidden && e.offsetParent);
      const i = stops.indexOf(document.activeElement);
      const next = event.shiftKey ? (i <= 0 ? stops.length - 1 : i - 1) : (i < 0 || i >= stops.length - 1 ? 0 : i + 1);
      if (stops.length) stops[next].focus();
    } else return;
    event.preventDefault();
  });
  addEventListener('popstate', (event) => {
    const name = event.state && event.state.tivokaView;
    const a = name ? cardNamed(name) : null;
    if (a) {
      // Forward again onto a view this page's dialog added.
      if (!dialog || dialog.hidden) open(a, false);
      else show(a);
      pushed = true;
    } else if (dialog && !dialog.hidden) {
      finish(false);
    }
  });
  // A view named in the address after the page has loaded (typed, or a link from
  // elsewhere on it).
  addEventListener('hashchange', () => { if (!dialog || dialog.hidden) begin(); });
  addEventListener('resize', () => {
    if (!dialog || dialog.hidden) return;
    setZoom(fit());
  });
  // The address the page opened with: a picture's view, or the first or last picture
  // (of a kind) when the walk comes from another page.
  const begin = () => {
    const hash = decodeURIComponent(location.hash.slice(1));
    const edge = hash.match(/^(first|last)(?:-(.+))?$/);
    if (edge) {
      behind = edge[2] ? '#show-' + edge[2] : '';
      const cards = walk();
      if (cards.length) open(edge[1] === 'first' ? cards[0] : cards[cards.length - 1], false, behind);
    } else if (hash.startsWith('zoom-')) {
      const a = cardNamed(hash.slice(5));
      if (a) open(a, false, '');
    }
  };
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', begin);
  else begin();
})();
</script>
)";

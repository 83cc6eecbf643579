// The gallery page's own style and script, written into the page itself: nothing comes
// from elsewhere.
#pragma once

// Before the rules of each kind's filter, which the page adds.
constexpr const char* GALLERY_STYLE = R"(body { font-family: sans-serif; margin: 1em; background: #f2f2f2; color: #222; }
body:has(.zoom:target) { overflow: hidden; }
.kinds { margin: 1em 0; line-height: 1.8; }
.kinds a { margin-right: 1em; white-space: nowrap; }
.pictures { display: flex; flex-wrap: wrap; gap: 12px; align-items: flex-start; }
.entry { display: flex; flex-wrap: wrap; gap: 6px; background: #fff; border: 1px solid #ccc; padding: 6px;
  max-width: 100%; box-sizing: border-box; }
.entry .problem { flex-basis: 100%; margin: 0; font-size: 12px; color: #a00; }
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
  background: rgba(20, 20, 20, 0.92); color: #eee; text-align: center; outline: none; }
.zoom:target img { max-width: none; margin: 1em auto; }
.zoom a { color: #9cf; margin: 0 0.4em; }
.not-written li, .problems li { font-family: monospace; }
)";

// What a script adds to the enlarged view, which works without it: the picture enlarged
// by the largest whole factor that fits the window (1 included); Escape, and the left
// and right keys; focus moving into the view and back to the picture that opened it;
// and a view that opens and closes without an entry in the history and without moving
// the page behind it, or losing its filter.
constexpr const char* GALLERY_SCRIPT = R"(<script>
(() => {
  let opener = null, place = 0, behind = '';
  const open = () => {
    const id = decodeURIComponent(location.hash.slice(1));
    const view = id.startsWith('zoom-') ? document.getElementById(id) : null;
    return view && view.classList.contains('zoom') ? view : null;
  };
  const fit = (view) => {
    const img = view.querySelector('img');
    const width = Number(img.dataset.width), height = Number(img.dataset.height);
    const room = [innerWidth - 48, innerHeight - view.querySelector('.bar').offsetHeight - 64];
    const factor = Math.max(1, Math.floor(Math.min(room[0] / width, room[1] / height)));
    img.width = width * factor;
    img.height = height * factor;
    view.querySelector('.factor').textContent = factor;
  };
  const go = (hash) => location.replace(hash);
  const close = () => {
    go(behind || '#');
    scrollTo(0, place);
    if (opener) opener.focus();
    opener = null;
  };
  document.addEventListener('click', (event) => {
    const link = event.target.closest('a');
    const href = link ? link.getAttribute('href') || '' : '';
    if (href.startsWith('#zoom-')) {
      event.preventDefault();
      if (!open()) {
        opener = link;
        place = scrollY;
        behind = location.hash.startsWith('#show-') ? location.hash : '';
      }
      go(href);
    } else if (open() && href.startsWith('#entry-')) {
      event.preventDefault();
      close();
    }
  });
  document.addEventListener('keydown', (event) => {
    const view = open();
    if (!view) return;
    const link = event.key === 'ArrowLeft' ? view.querySelector('a.previous')
               : event.key === 'ArrowRight' ? view.querySelector('a.next') : null;
    if (event.key === 'Escape') close();
    else if (link) go(link.getAttribute('href'));
    else return;
    event.preventDefault();
  });
  const shown = () => {
    const view = open();
    if (!view) return;
    fit(view);
    view.focus();
  };
  addEventListener('hashchange', shown);
  addEventListener('resize', () => { const view = open(); if (view) fit(view); });
  shown();
})();
</script>
)";

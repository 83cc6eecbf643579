// The gallery page in a real browser: headless Chromium, driven by puppeteer-core, opens
// each folder's index.html from file:// and from a web server on localhost, scrolls
// through it, and checks that every picture in the page decodes at the size the page
// gives, that every picture file of the folder is in it, and that no request leaves the
// folder; that every link of the index lands on an element; that a picture's enlarged
// view is at least twice its size; and, where the folder has animations, that an
// animated card shows more than one frame over time. Then the page as a person uses it:
// the enlarged view with its keys (Escape, left and right), focus moving into it and
// back, the page staying where it was and the history as it was; its factor the largest
// that fits windows of several sizes; its links without JavaScript; the filter in the
// address, cleared by any other link; the filter links whole on a narrow window; and the
// mark beside a picture decoded from a record cut short. Prints how long the page took
// to open.
//
//   node gallery_test.mjs FOLDER...      (Chromium from $CHROMIUM, else from PATH)
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import puppeteer from 'puppeteer-core';

const PICTURE = /^CGKWZ[0-9A-F]{3}(_[0-9A-F]{2}|_ANIM)?\.(BMP|PNG)$/;

function chromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`]).toString().trim();
    } catch {
      // not this one
    }
  }
  throw new Error('no Chromium on PATH; set CHROMIUM');
}

// A web server of the folder's files, on a port of its own.
function serve(folder) {
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://localhost').pathname).slice(1);
    const file = path.join(folder, name);
    if (name.includes('/') || !fs.existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    const type = name.endsWith('.html') ? 'text/html' : name.endsWith('.PNG') ? 'image/png' : 'image/bmp';
    response.writeHead(200, { 'Content-Type': type }).end(fs.readFileSync(file));
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

async function check(browser, base, folder) {
  const problems = [];
  const page = await browser.newPage();
  await page.setViewport({ width: 1600, height: 1000 });
  await page.setRequestInterception(true);
  page.on('request', (request) => {
    if (request.url().startsWith(base)) return request.continue();
    problems.push(`a request leaves the folder: ${request.url()}`);
    return request.abort();
  });
  page.on('requestfailed', (request) => {
    if (request.url().startsWith(base)) problems.push(`${request.url()} failed`);
  });
  const started = Date.now();
  await page.goto(base + 'index.html', { waitUntil: 'load' });
  const opened = Date.now() - started;
  const timing = await page.evaluate(() => {
    const [entry] = performance.getEntriesByType('navigation');
    return { content: entry.domContentLoadedEventEnd, load: entry.loadEventEnd };
  });
  const lazy = await page.evaluate(() => [...document.images].filter((i) => !i.complete).length);
  // Through the page, so that every lazy picture comes into view and loads.
  await page.evaluate(async () => {
    for (let y = 0; y <= document.documentElement.scrollHeight; y += innerHeight / 2) {
      scrollTo(0, y);
      await new Promise((resolve) => setTimeout(resolve, 15));
    }
  });
  // The cards' pictures; the enlarged views load only when shown.
  await page.waitForFunction(() => [...document.querySelectorAll('.entry img')].every((i) => i.complete),
    { timeout: 60000 });
  const images = await page.evaluate(() =>
    [...document.querySelectorAll('.entry img')].map((i) => ({
      src: i.getAttribute('src'),
      natural: [i.naturalWidth, i.naturalHeight],
      given: [Number(i.getAttribute('width')), Number(i.getAttribute('height'))],
    })));
  for (const image of images) {
    if (image.natural[0] === 0 || image.natural[0] !== image.given[0] || image.natural[1] !== image.given[1])
      problems.push(`${image.src} decodes as ${image.natural.join('x')}, the page says ${image.given.join('x')}`);
  }
  const files = fs.readdirSync(folder).filter((name) => PICTURE.test(name));
  const shown = new Set(images.map((image) => image.src));
  const empty = await page.evaluate(() => document.querySelectorAll('.empty').length);
  for (const name of files) {
    if (!shown.has(name) && empty === 0) problems.push(`${name} is not in the page`);
  }
  // Every link of the index lands on an element of the page.
  const index = await page.evaluate(() =>
    [...document.querySelectorAll('nav a')].map((a) => [a.getAttribute('href'), !!document.querySelector(a.getAttribute('href'))]));
  for (const [href, lands] of index) if (!lands) problems.push(`the index's link ${href} lands on nothing`);
  if (index.length === 0) problems.push('the page has no index');
  // A picture's enlarged view, shown by its link, at least twice its size.
  const first = images.find((image) => image.natural[0] > 0);
  if (first) {
    await page.evaluate((src) => { location.hash = `zoom-${src}`; }, first.src);
    const zoomed = await page.waitForFunction((src) => {
      const img = document.querySelector(`[id="zoom-${src}"] img`);
      const box = img && img.getBoundingClientRect();
      return img && img.complete && box.width > 0 ? [box.width, box.height, img.naturalWidth, img.naturalHeight] : null;
    }, { timeout: 20000 }, first.src).then((handle) => handle.jsonValue());
    if (zoomed[0] < 2 * zoomed[2] || zoomed[1] < 2 * zoomed[3])
      problems.push(`${first.src} enlarged to ${zoomed[0]}x${zoomed[1]}, from ${zoomed[2]}x${zoomed[3]}`);
    await page.evaluate(() => { location.hash = ''; });
  }
  // An animated card shows more than one frame: two looks at it, apart, differ.
  const animation = images.find((image) => image.src.endsWith('_ANIM.PNG'));
  if (animation) {
    const card = await page.$(`.entry img[src="${animation.src}"]`);
    await card.scrollIntoView();
    const shots = [];
    for (let i = 0; i < 6; ++i) {
      shots.push(Buffer.from(await card.screenshot()).toString('base64'));
      await new Promise((resolve) => setTimeout(resolve, 110));
    }
    if (new Set(shots).size < 2) problems.push(`${animation.src} shows one frame only`);
  }
  await page.close();
  if (base.startsWith('file:')) problems.push(...await use(browser, base));
  console.log(`${base}: ${images.length} pictures decoded (${files.length} files, ${empty} empty pictures as text);` +
    ` opened in ${opened} ms (DOM ready ${timing.content.toFixed(0)} ms, load ${timing.load.toFixed(0)} ms),` +
    ` ${lazy} pictures still to load then`);
  return problems;
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The id of the enlarged view shown now, or null.
const openView = (page) => page.evaluate(() => {
  const view = [...document.querySelectorAll('.zoom')].find((v) => getComputedStyle(v).display !== 'none');
  return view ? view.id : null;
});

// The page as a person uses it, with the mouse, the keys and windows of several sizes.
async function use(browser, base) {
  const problems = [];
  const page = await browser.newPage();
  await page.setViewport({ width: 1600, height: 1000 });
  await page.goto(base + 'index.html', { waitUntil: 'load' });
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  // A picture half way down: opened by a click, walked with the keys, closed with Escape.
  const thumbnails = await page.$$('.entry a[href^="#zoom-"]');
  const middle = thumbnails[Math.floor(thumbnails.length / 2)];
  await middle.evaluate((a) => a.scrollIntoView({ block: 'center' }));
  await sleep(50);
  const before = await page.evaluate(() => ({ y: scrollY, history: history.length }));
  const opened = await middle.evaluate((a) => a.getAttribute('href').slice(1));
  await middle.click();
  await sleep(50);
  if (await openView(page) !== opened) problems.push(`a click on ${opened} shows ${await openView(page)}`);
  const inside = await page.evaluate(() => ({
    focus: document.activeElement && document.activeElement.id,
    still: getComputedStyle(document.body).overflow,
    next: document.getElementById(decodeURIComponent(location.hash.slice(1))).querySelector('a.next').getAttribute('href'),
  }));
  if (inside.focus !== opened) problems.push(`the focus is on ${inside.focus}, not in the view ${opened}`);
  if (inside.still !== 'hidden') problems.push(`the page behind the view scrolls (${inside.still})`);
  await page.keyboard.press('ArrowRight');
  await sleep(50);
  if ('#' + await openView(page) !== inside.next) problems.push(`the right key shows ${await openView(page)}, not ${inside.next}`);
  await page.keyboard.press('ArrowLeft');
  await sleep(50);
  if (await openView(page) !== opened) problems.push(`the left key shows ${await openView(page)}, not ${opened}`);
  await page.keyboard.press('Escape');
  await sleep(50);
  const after = await page.evaluate(() => ({
    y: scrollY, history: history.length, focus: document.activeElement && document.activeElement.getAttribute('href'),
  }));
  if (await openView(page)) problems.push('Escape leaves the view open');
  if (Math.abs(after.y - before.y) > 1) problems.push(`closing moves the page from ${before.y} to ${after.y}`);
  if (after.history !== before.history) problems.push(`the history grew from ${before.history} to ${after.history}`);
  if (after.focus !== '#' + opened) problems.push(`the focus went back to ${after.focus}, not #${opened}`);
  // The largest whole factor that fits the window, 1 included.
  for (const [width, height] of [[400, 800], [1400, 900], [1600, 1000]]) {
    await page.setViewport({ width, height });
    for (const kind of ['screen', 'sheet']) {
      const link = await page.$(`.entry.kind-${kind} a[href^="#zoom-"]`);
      if (!link) continue;
      const id = await link.evaluate((a) => a.getAttribute('href'));
      await page.evaluate((hash) => location.replace(hash), id);
      await sleep(50);
      const fit = await page.evaluate((hash) => {
        const view = document.getElementById(hash.slice(1));
        const img = view.querySelector('img'), bar = view.querySelector('.bar').getBoundingClientRect();
        return { w: img.width, h: img.height, nw: Number(img.dataset.width), nh: Number(img.dataset.height),
          barBottom: bar.bottom, innerWidth, innerHeight };
      }, id);
      const factor = fit.w / fit.nw;
      const room = [fit.innerWidth, fit.innerHeight - fit.barBottom];
      if (!Number.isInteger(factor) || factor < 1 || fit.h !== fit.nh * factor)
        problems.push(`${id} at ${width}x${height}: ${fit.w}x${fit.h} is no whole factor of ${fit.nw}x${fit.nh}`);
      else if ((factor > 1 && (fit.w > room[0] || fit.h > room[1])) ||
               (fit.nw * (factor + 1) <= room[0] - 48 && fit.nh * (factor + 1) <= room[1] - 64))
        problems.push(`${id} at ${width}x${height}: ${factor} times is not the largest factor that fits`);
    }
  }
  await page.evaluate(() => location.replace('#'));
  await page.setViewport({ width: 400, height: 800 });
  // Every filter link on one line, on a narrow window too.
  for (const lines of await page.$$eval('nav.kinds a', (links) => links.map((a) => [a.textContent, a.getClientRects().length])))
    if (lines[1] !== 1) problems.push(`the filter link "${lines[0]}" breaks over ${lines[1]} lines`);
  // The filter in the address; a link to an entry of another kind clears it and lands.
  const kinds = await page.$$eval('.entry', (entries) => [...new Set(entries.map((e) => e.className.split('kind-')[1]))]);
  if (kinds.length > 1) {
    await page.goto(base + `index.html#show-${kinds[0]}`, { waitUntil: 'load' });
    const seen = await page.$$eval('.entry', (entries) => entries.filter((e) => getComputedStyle(e).display !== 'none')
      .map((e) => e.className.split('kind-')[1]));
    if (seen.some((kind) => kind !== kinds[0]) || seen.length === 0) problems.push(`#show-${kinds[0]} shows ${[...new Set(seen)]}`);
    const other = await page.$(`nav.index a[href="#${await page.$eval(`.entry.kind-${kinds[1]}`, (e) => e.id)}"]`);
    await other.click();
    await sleep(50);
    const landed = await page.evaluate(() => {
      const entry = document.getElementById(location.hash.slice(1));
      const box = entry.getBoundingClientRect();
      return getComputedStyle(entry).display !== 'none' && box.top > -2 && box.top < innerHeight;
    });
    if (!landed) problems.push(`a link to a ${kinds[1]} entry under the filter of ${kinds[0]} lands on nothing`);
  }
  // A picture decoded from a record cut short carries the mark, and the list names it.
  for (const [entry, mark, listed] of await page.$$eval('.entry .problem', (marks) => marks.map((m) => [m.parentElement.id, m.textContent,
    !!document.querySelector(`#problems a[href="#${m.parentElement.id}"]`)])))
    if (!mark.includes('ends inside') || !listed) problems.push(`the mark of ${entry} (${mark}) is not listed`);
  if (errors.length) problems.push(`script errors: ${errors.join('; ')}`);
  await page.close();
  // Without JavaScript: the view, its previous and next links and its way back.
  const plain = await browser.newPage();
  await plain.setJavaScriptEnabled(false);
  await plain.setViewport({ width: 1600, height: 1000 });
  await plain.goto(base + `index.html#${opened}`, { waitUntil: 'load' });
  if (await openView(plain) !== opened) problems.push(`without JavaScript ${opened} does not open`);
  await plain.click(`[id="${opened}"] a.next`);
  await sleep(50);
  if ('#' + await openView(plain) !== inside.next) problems.push(`without JavaScript "next" shows ${await openView(plain)}`);
  await plain.click(`[id="${inside.next.slice(1)}"] a.close`);
  await sleep(50);
  if (await openView(plain)) problems.push('without JavaScript "close" leaves the view open');
  await plain.close();
  return problems;
}

const folders = process.argv.slice(2);
if (folders.length === 0) {
  console.error('usage: node gallery_test.mjs FOLDER...');
  process.exit(2);
}
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tivoka-chromium-'));
const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`];
// Chromium will not start as root with its sandbox.
if (process.getuid?.() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({ executablePath: chromium(), headless: true, args });
let problems = [];
try {
  for (const folder of folders) {
    const absolute = path.resolve(folder);
    problems = problems.concat(await check(browser, pathToFileURL(absolute).href + '/', absolute));
    const server = await serve(absolute);
    problems = problems.concat(await check(browser, `http://127.0.0.1:${server.address().port}/`, absolute));
    server.close();
  }
} finally {
  await browser.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
for (const problem of problems) console.log(problem);
process.exit(problems.length ? 1 : 0);

// The gallery page in a real browser: headless Chromium, driven by puppeteer-core, opens
// each folder's index.html from file:// and from a web server on localhost, scrolls
// through it, and checks that every picture in the page decodes at the size the page
// gives, that every picture file of the folder is in it, and that no request leaves the
// folder; that every link of the index lands on an element; that a picture's enlarged
// view is at least twice its size; and, where the folder has animations, that an
// animated card shows more than one frame over time. Prints how long the page took to
// open.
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
  console.log(`${base}: ${images.length} pictures decoded (${files.length} files, ${empty} empty pictures as text);` +
    ` opened in ${opened} ms (DOM ready ${timing.content.toFixed(0)} ms, load ${timing.load.toFixed(0)} ms),` +
    ` ${lazy} pictures still to load then`);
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

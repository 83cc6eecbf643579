// The gallery in a real browser: headless Chromium (and Firefox, where it is installed),
// driven by puppeteer-core, opens each folder's pages from file:// and from a web server
// on localhost. For every folder: every picture of every page decodes at the size the
// page gives, every picture file of the folder is on a page, no request leaves the
// folder, every link of the index lands, an animated card shows more than one frame.
// Then the page as people use it: the dialog that enlarges a picture, with the mouse,
// the keys and a screen reader's view of it (modal, the page behind inert, Tab kept
// inside, the focus back on the last picture shown, with its ring); its history (one
// entry, which Back takes away); its factor, the largest that fits in whole screen
// pixels, each picture pixel drawn exactly at display scales 1, 1.25, 1.5 and 2; its
// zoom and panning; its walk within a filter; the palette and the pixel under the
// pointer; a shared link to a view; the page light or dark and still under reduced
// motion; a phone with touch (several pictures a row, links a finger can hit, swipes,
// a tap that leaves the view open, the bar fixed while the picture pans, a picture
// larger than the screen at a factor below 1); the views without JavaScript; and a
// gallery of 66,576 pictures, each page ready in under 3 s with under 100,000 elements.
//
//   node gallery_test.mjs FOLDER... [--many FOLDER]   (Chromium from $CHROMIUM, else PATH)
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import puppeteer from 'puppeteer-core';

const PICTURE = /^CGKWZ[0-9A-F]{3}(_[0-9A-F]{2}|_ANIM)?\.(BMP|PNG)$/;
const PAGE = /^index(-[1-9][0-9]*)?\.html$/;

function found(names) {
  for (const name of names) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`]).toString().trim();
    } catch {
      // not this one
    }
  }
  return null;
}

// The pages of a folder, in their order.
const pagesOf = (folder) => fs.readdirSync(folder).filter((n) => PAGE.test(n))
  .sort((a, b) => Number(a.match(/\d+/)?.[0] ?? 1) - Number(b.match(/\d+/)?.[0] ?? 1));

// A web server of the folder's files, on a port of its own.
function serve(folder) {
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://localhost').pathname).slice(1);
    const file = path.join(folder, name);
    if (name.includes('/') || !fs.existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    const type = name.endsWith('.html') ? 'text/html' : name.endsWith('.js') ? 'text/javascript'
      : name.endsWith('.PNG') ? 'image/png' : 'image/bmp';
    response.writeHead(200, { 'Content-Type': type }).end(fs.readFileSync(file));
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The dialog's state: open or not, the picture it shows, and its geometry.
const dialogState = (page) => page.evaluate(() => {
  const dialog = document.querySelector('.viewer');
  if (!dialog || dialog.hidden) return null;
  const img = dialog.querySelector('.stage img'), box = img.getBoundingClientRect();
  const status = dialog.querySelector('.status').getBoundingClientRect();
  return {
    name: decodeURIComponent(location.hash.replace(/^#zoom-/, '')), hash: location.hash,
    width: box.width, height: box.height, left: box.left, top: box.top, bottom: box.bottom, right: box.right,
    statusTop: status.top, innerWidth, innerHeight, ratio: devicePixelRatio,
    natural: [img.naturalWidth, img.naturalHeight], complete: img.complete,
    title: dialog.querySelector('.title').textContent,
  };
});
const waitLoaded = (page) => page.waitForFunction(() => {
  const img = document.querySelector('.viewer .stage img');
  return img && img.complete && img.naturalWidth > 0;
}, { timeout: 20000 });

// Each picture's size as its card gives it.
const sizes = (page) => page.$$eval('a.card', (cards) => Object.fromEntries(cards.map((a) => {
  const img = a.querySelector('img');
  return [decodeURIComponent(a.getAttribute('href').slice(6)), [Number(img.getAttribute('width')), Number(img.getAttribute('height'))]];
})));

async function check(browser, base, folder) {
  const problems = [];
  const files = fs.readdirSync(folder).filter((name) => PICTURE.test(name));
  const shown = new Set();
  let empty = 0, opened = 0;
  for (const name of pagesOf(folder)) {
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
    await page.goto(base + name, { waitUntil: 'load' });
    opened = Math.max(opened, Date.now() - started);
    // Through the page, so that every lazy picture comes into view and loads.
    await page.evaluate(async () => {
      for (let y = 0; y <= document.documentElement.scrollHeight; y += innerHeight / 2) {
        scrollTo(0, y);
        await new Promise((resolve) => setTimeout(resolve, 15));
      }
    });
    await page.waitForFunction(() => [...document.querySelectorAll('.entry img')].every((i) => i.complete), { timeout: 60000 });
    const images = await page.evaluate(() => [...document.querySelectorAll('.entry img')].map((i) => ({
      src: i.getAttribute('src'),
      natural: [i.naturalWidth, i.naturalHeight],
      given: [Number(i.getAttribute('width')), Number(i.getAttribute('height'))],
    })));
    for (const image of images) {
      shown.add(image.src);
      if (image.natural[0] === 0 || image.natural[0] !== image.given[0] || image.natural[1] !== image.given[1])
        problems.push(`${image.src} decodes as ${image.natural.join('x')}, the page says ${image.given.join('x')}`);
    }
    empty += await page.evaluate(() => document.querySelectorAll('.empty').length);
    // Every link of the index lands: on an element of this page, or on a page there is.
    for (const [href, lands] of await page.evaluate(() => [...document.querySelectorAll('nav a')].map((a) => {
      const href = a.getAttribute('href');
      return [href, href.startsWith('#') ? !!document.getElementById(href.slice(1)) : true];
    })))
      if (!lands || (!href.startsWith('#') && !fs.existsSync(path.join(folder, href.split('#')[0]))))
        problems.push(`${name}: the index's link ${href} lands on nothing`);
    // An animated card shows more than one frame: two looks at it, apart, differ.
    const animation = images.find((image) => image.src.endsWith('_ANIM.PNG'));
    if (animation) {
      const card = await page.$(`.entry img[src="${animation.src}"]`);
      await card.scrollIntoView();
      const shots = [];
      for (let i = 0; i < 12 && new Set(shots).size < 2; ++i) {
        shots.push(Buffer.from(await card.screenshot()).toString('base64'));
        await sleep(90);
      }
      if (new Set(shots).size < 2) problems.push(`${animation.src} shows one frame only`);
    }
    await page.close();
  }
  for (const name of files) if (!shown.has(name) && empty === 0) problems.push(`${name} is not on a page`);
  console.log(`${base}: ${shown.size} pictures decoded (${files.length} files, ${empty} empty pictures as text), ` +
    `the slowest page loaded in ${opened} ms`);
  return problems;
}

// The factor the dialog must choose: the largest whole number of screen pixels a
// picture pixel that fits, or 1/n of one for a picture larger than the screen.
function bestFactor(w, h, roomWidth, roomHeight) {
  const whole = Math.floor(Math.min(roomWidth / w, roomHeight / h));
  if (whole >= 1) return Math.min(whole, 32);
  return 1 / Math.ceil(Math.max(w / roomWidth, h / roomHeight));
}

// The geometry of the view: a whole number of screen pixels a picture pixel, the
// largest that fits, the picture whole on the screen on whole screen pixels.
function checkFit(state, size, where) {
  const problems = [];
  const [w, h] = size, r = state.ratio;
  const z = state.width * r / w;
  if (Math.abs(state.height * r - h * z) > 0.05) problems.push(`${where}: ${state.width}x${state.height} is not ${w}x${h} at one factor`);
  if (z >= 1 && Math.abs(z - Math.round(z)) > 0.001) problems.push(`${where}: ${z} screen pixels a pixel is no whole number`);
  if (Math.abs(state.left * r - Math.round(state.left * r)) > 0.05 || Math.abs(state.top * r - Math.round(state.top * r)) > 0.05)
    problems.push(`${where}: the picture starts at (${state.left * r}, ${state.top * r}), between screen pixels`);
  if (state.bottom > state.statusTop + 0.5 || state.right > state.innerWidth + 0.5 || state.left < -0.5)
    problems.push(`${where}: the picture (${state.left}-${state.right}, to ${state.bottom}) is cut by the window or the status line`);
  return { problems, z };
}

// A page of its own that decodes pictures as the browser does: pixelsOf(src), from a
// data: address, which no origin keeps it from reading.
async function decoder(browser) {
  const helper = await browser.newPage();
  await helper.evaluate(() => {
    window.pixelsOf = async (src) => {
      const img = new Image();
      img.src = src;
      await img.decode();
      const canvas = document.createElement('canvas');
      canvas.width = img.naturalWidth;
      canvas.height = img.naturalHeight;
      const context = canvas.getContext('2d');
      context.drawImage(img, 0, 0);
      return { w: canvas.width, h: canvas.height, data: context.getImageData(0, 0, canvas.width, canvas.height).data };
    };
  });
  return helper;
}

// Each picture pixel covers z x z screen pixels of its own colour: the screenshot held
// to the picture as the browser decodes its file, in a page of its own.
async function checkPixels(browser, page, folder, name, where) {
  const state = await dialogState(page);
  const shot = Buffer.from(await page.screenshot({ type: 'png' })).toString('base64');
  const file = fs.readFileSync(path.join(folder, name)).toString('base64');
  const helper = await decoder(browser);
  const result = await helper.evaluate(async (shot, file, type, left, top, width) => {
    const screen = await pixelsOf(`data:image/png;base64,${shot}`), picture = await pixelsOf(`data:${type};base64,${file}`);
    const z = Math.round(width / picture.w);
    let bad = 0, first = null;
    for (let y = 0; y < picture.h; ++y)
      for (let x = 0; x < picture.w; ++x) {
        const p = 4 * (y * picture.w + x);
        for (let dy = 0; dy < z; ++dy)
          for (let dx = 0; dx < z; ++dx) {
            const sx = left + x * z + dx, sy = top + y * z + dy, s = 4 * (sy * screen.w + sx);
            if (sx >= screen.w || sy >= screen.h) continue;
            if (screen.data[s] !== picture.data[p] || screen.data[s + 1] !== picture.data[p + 1] || screen.data[s + 2] !== picture.data[p + 2]) {
              if (!bad++) first = `(${x}, ${y}) at screen (${sx}, ${sy})`;
            }
          }
      }
    return { bad, first, z };
  }, shot, file, name.endsWith('.PNG') ? 'image/png' : 'image/bmp', Math.round(state.left * state.ratio),
  Math.round(state.top * state.ratio), Math.round(state.width * state.ratio));
  await helper.close();
  return result.bad ? [`${where}: ${result.bad} screen pixels of ${name} at ${result.z} differ, the first of ${result.first}`] : [];
}

// The page as a person uses it on a desktop, with the mouse and the keys.
async function desktop(browser, base, folder) {
  const problems = [];
  const errors = [];
  const newPage = async () => {
    const page = await browser.newPage();
    await page.setViewport({ width: 1600, height: 1000 });
    page.on('pageerror', (error) => errors.push(error.message));
    return page;
  };
  let page = await newPage();
  // A page before the gallery, for Back to go to: one of the pictures.
  const before_gallery = base + fs.readdirSync(folder).find((n) => PICTURE.test(n));
  await page.goto(before_gallery, { waitUntil: 'load' });
  await page.goto(base + 'index.html', { waitUntil: 'load' });
  const size = await sizes(page);
  if (!await page.evaluate(() => !!document.querySelector('head script')))
    problems.push('the script is not in the head, so a click before the page has loaded is not its');
  // A picture half way down: opened by a click, walked with the keys, closed with Escape.
  const cards = await page.$$('a.card');
  const middle = cards[Math.floor(cards.length / 2)];
  await middle.evaluate((a) => a.scrollIntoView({ block: 'center' }));
  await sleep(50);
  const before = await page.evaluate(() => ({ y: scrollY, history: history.length, hash: location.hash }));
  const opened = await middle.evaluate((a) => decodeURIComponent(a.getAttribute('href').slice(6)));
  await middle.click();
  await waitLoaded(page);
  let state = await dialogState(page);
  if (!state || state.name !== opened) problems.push(`a click on ${opened} shows ${state && state.name}`);
  const modal = await page.evaluate(() => {
    const dialog = document.querySelector('.viewer');
    return {
      role: dialog.getAttribute('role'), modal: dialog.getAttribute('aria-modal'),
      inert: [...document.body.children].filter((e) => e !== dialog).every((e) => e.inert),
      focus: dialog.contains(document.activeElement), overflow: getComputedStyle(document.body).overflow,
      history: history.length,
      small: [...dialog.querySelectorAll('button, .bar a')].filter((e) => !e.hidden).map((e) => {
        const box = e.getBoundingClientRect();
        return box.width < 44 || box.height < 44 ? `${e.className} ${box.width}x${box.height}` : null;
      }).filter(Boolean),
    };
  });
  if (modal.role !== 'dialog' || modal.modal !== 'true') problems.push(`the view is role ${modal.role}, aria-modal ${modal.modal}`);
  if (!modal.inert) problems.push('the page behind the view is not inert');
  if (!modal.focus) problems.push('the focus is not in the view');
  if (modal.overflow !== 'hidden') problems.push(`the page behind the view scrolls (${modal.overflow})`);
  if (modal.history !== before.history + 1) problems.push(`opening made the history ${modal.history} long, from ${before.history}`);
  for (const small of modal.small) problems.push(`a control smaller than 44 x 44: ${small}`);
  // Tab and Shift+Tab go round the dialog's controls; the page behind does not move.
  for (const keys of [['Tab'], ['Shift', 'Tab']]) {
    for (let i = 0; i < 14; ++i) {
      if (keys.length === 2) await page.keyboard.down('Shift');
      await page.keyboard.press('Tab');
      if (keys.length === 2) await page.keyboard.up('Shift');
      if (!await page.evaluate(() => document.querySelector('.viewer').contains(document.activeElement))) {
        problems.push(`${keys.join('+')} takes the focus out of the view`);
        break;
      }
    }
  }
  const order = await page.$$eval('a.card', (all) => all.map((a) => decodeURIComponent(a.getAttribute('href').slice(6))));
  await page.keyboard.press('ArrowRight');
  await sleep(50);
  state = await dialogState(page);
  const next = order[order.indexOf(opened) + 1];
  if (!state || state.name !== next) problems.push(`the right key shows ${state && state.name}, not ${next}`);
  // Zoom: + takes one screen pixel more a pixel, - one less, 0 the fit again.
  const fitted = state.width;
  await page.keyboard.press('+');
  const larger = await dialogState(page);
  if (Math.abs(larger.width * larger.ratio - (fitted * larger.ratio + size[next][0])) > 0.01)
    problems.push(`+ makes ${next} ${larger.width} wide, from ${fitted}`);
  await page.keyboard.press('-');
  await page.keyboard.press('-');
  const smaller = await dialogState(page);
  if (Math.abs(smaller.width * smaller.ratio - (fitted * smaller.ratio - size[next][0])) > 0.01)
    problems.push(`- makes ${next} ${smaller.width} wide, from ${fitted}`);
  await page.keyboard.press('0');
  if ((await dialogState(page)).width !== fitted) problems.push('0 does not fit the picture again');
  // Larger than the window, the picture pans inside the view, which stays put.
  for (let i = 0; i < 40; ++i) await page.keyboard.press('+');
  const panned = await page.evaluate(() => {
    const stage = document.querySelector('.viewer .stage'), bar = document.querySelector('.viewer .bar');
    const before = bar.getBoundingClientRect().left;
    stage.scrollLeft = 300;
    stage.scrollTop = 200;
    return { scrolled: stage.scrollLeft > 0 && stage.scrollTop > 0, bar: bar.getBoundingClientRect().left - before };
  });
  if (!panned.scrolled || panned.bar !== 0) problems.push(`a large picture does not pan inside a still view (${JSON.stringify(panned)})`);
  await page.keyboard.press('0');
  await page.keyboard.press('Escape');
  await sleep(100);
  const after = await page.evaluate(() => ({
    y: scrollY, hash: location.hash, state: history.state,
    focus: document.activeElement && decodeURIComponent((document.activeElement.getAttribute('href') || '').slice(6)),
    ring: getComputedStyle(document.activeElement).outlineStyle,
  }));
  if (await dialogState(page)) problems.push('Escape leaves the view open');
  if (Math.abs(after.y - before.y) > 1) problems.push(`closing moves the page from ${before.y} to ${after.y}`);
  if (after.hash !== before.hash || after.state !== null) problems.push(`closing leaves the address at "${after.hash}"`);
  if (after.focus !== next) problems.push(`the focus went back to ${after.focus}, not ${next}, the last picture shown`);
  if (after.ring === 'none') problems.push('the picture the focus went back to shows no ring');
  // The entry the view added is gone from the way back: Back leaves the gallery.
  await page.evaluate(() => history.back()).catch(() => {});
  await sleep(500);
  const back = await page.evaluate(() => location.href).catch(() => page.url());
  if (back !== before_gallery) problems.push(`Back after closing the view goes to ${back}`);
  await page.close();
  page = await newPage();
  await page.goto(base + 'index.html', { waitUntil: 'load' });
  // Back closes the view, and the address is the page's again.
  await (await page.$('a.card')).click();
  await sleep(50);
  await page.evaluate(() => history.back());
  await sleep(100);
  if (await dialogState(page)) problems.push('Back leaves the view open');
  const address = await page.evaluate(() => location.href);
  if (!address.endsWith('index.html')) problems.push(`Back after a view goes to ${address}`);
  // The largest factor that fits windows of several sizes, at several display scales,
  // each picture pixel drawn exactly.
  for (const [width, height, ratio] of [[400, 800, 1], [1400, 900, 1], [1000, 700, 1.25], [1000, 700, 1.5], [700, 900, 2]]) {
    await page.setViewport({ width, height, deviceScaleFactor: ratio });
    await page.goto(base + 'index.html', { waitUntil: 'load' });
    for (const kind of ['8-bit', 'direct', 'screen', 'sheet']) {
      const card = await page.$(`.entry.kind-${kind} a.card`);
      if (!card) continue;
      const name = await card.evaluate((a) => decodeURIComponent(a.getAttribute('href').slice(6)));
      await card.evaluate((a) => a.click());
      await waitLoaded(page);
      const where = `${name} at ${width}x${height}, scale ${ratio}`;
      const geometry = await page.evaluate(() => {
        const stage = document.querySelector('.viewer .stage').getBoundingClientRect();
        return { stage: { width: stage.width, bottom: stage.bottom }, bar: document.querySelector('.viewer .bar').getBoundingClientRect().bottom };
      });
      const shown = await dialogState(page);
      const fit = checkFit(shown, size[name], where);
      problems.push(...fit.problems);
      // The room between the bar and the status line, less a margin of 8 CSS pixels.
      const best = bestFactor(size[name][0], size[name][1], (geometry.stage.width - 16) * ratio,
        (geometry.stage.bottom - 16) * ratio - Math.ceil(geometry.bar * ratio));
      if (Math.abs(fit.z - best) > 0.01) problems.push(`${where}: ${fit.z} screen pixels a pixel, where ${best} fits`);
      if (ratio !== 1 || kind === 'sheet') problems.push(...await checkPixels(browser, page, folder, name, where));
      await page.keyboard.press('Escape');
      await sleep(50);
    }
  }
  // The window resized under an open view, through many sizes: the picture refitted,
  // whole on the screen, at the largest factor each time.
  await page.setViewport({ width: 1600, height: 1000 });
  await page.goto(base + 'index.html', { waitUntil: 'load' });
  const screen = await page.$('.entry.kind-screen a.card') || await page.$('a.card');
  const screenName = await screen.evaluate((a) => decodeURIComponent(a.getAttribute('href').slice(6)));
  await screen.evaluate((a) => a.click());
  await waitLoaded(page);
  for (let width = 320; width <= 1600; width += 83)
    for (let height = 300; height <= 1000; height += 61) {
      await page.setViewport({ width, height });
      // The resize is handled by the frame after it.
      await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
      const shown = await dialogState(page);
      const geometry = await page.evaluate(() => {
        const stage = document.querySelector('.viewer .stage').getBoundingClientRect();
        return { width: stage.width, bottom: stage.bottom, bar: document.querySelector('.viewer .bar').getBoundingClientRect().bottom };
      });
      const where = `${screenName} in a window of ${width}x${height}`;
      const fit = checkFit(shown, size[screenName], where);
      const best = bestFactor(size[screenName][0], size[screenName][1], geometry.width - 16, geometry.bottom - 16 - Math.ceil(geometry.bar));
      if (Math.abs(fit.z - best) > 0.01) fit.problems.push(`${where}: ${fit.z} screen pixels a pixel, where ${best} fits`);
      problems.push(...fit.problems);
    }
  await page.keyboard.press('Escape');
  await page.setViewport({ width: 1600, height: 1000 });
  // Under a filter, the arrows stay within the kind.
  const kinds = await page.$$eval('.entry', (entries) => [...new Set(entries.map((e) => e.className.split('kind-')[1]))]);
  const kind = kinds.includes('sheet') ? 'sheet' : kinds[0];
  await page.goto(base + `index.html?filtered#show-${kind}`, { waitUntil: 'load' });
  const ofKind = await page.$$eval(`.entry.kind-${kind} a.card`, (all) => all.map((a) => decodeURIComponent(a.getAttribute('href').slice(6))));
  const active = await page.$$eval('nav.kinds a', (links) => links.map((a) => [a.getAttribute('href'), getComputedStyle(a).fontWeight]));
  for (const [href, weight] of active)
    if ((href === `#show-${kind}`) !== (Number(weight) >= 600)) problems.push(`under #show-${kind} the filter ${href} is of weight ${weight}`);
  await (await page.$(`.entry.kind-${kind} a.card`)).click();
  await sleep(50);
  for (let i = 0; i < ofKind.length + 1; ++i) {
    const now = await dialogState(page);
    if (!now || !ofKind.includes(now.name)) {
      problems.push(`under #show-${kind} the right key shows ${now && now.name}`);
      break;
    }
    await page.keyboard.press('ArrowRight');
    await sleep(20);
  }
  await page.keyboard.press('Escape');
  await sleep(50);
  if (await page.evaluate(() => location.hash) !== `#show-${kind}`) problems.push(`closing the view loses the filter #show-${kind}`);
  // A shared link to a view: it opens, and closing it lands on its picture, not the top.
  const far = order[Math.floor(order.length * 3 / 4)];
  await page.goto(base + `index.html?shared#zoom-${encodeURIComponent(far)}`, { waitUntil: 'load' });
  await sleep(50);
  if ((await dialogState(page))?.name !== far) problems.push(`a link to the view of ${far} does not open it`);
  await page.keyboard.press('Escape');
  await sleep(50);
  const landed = await page.evaluate((name) => {
    const box = document.querySelector(`a.card[href="#zoom-${CSS.escape(name)}"]`).getBoundingClientRect();
    return box.top >= 0 && box.bottom <= innerHeight && location.hash === '';
  }, far);
  if (!landed) problems.push(`closing the shared view of ${far} does not land on its picture`);
  if (errors.length) problems.push(`script errors: ${errors.join('; ')}`);
  await page.close();
  return problems;
}

// The palette of a palette picture, and the pixel under the pointer, where the page may
// read the picture (from a web server).
async function palette(browser, base, folder) {
  const problems = [];
  const page = await browser.newPage();
  await page.setViewport({ width: 1400, height: 900 });
  await page.goto(base + 'index.html', { waitUntil: 'load' });
  const card = await page.$('.entry.kind-8-bit a.card');
  const name = await card.evaluate((a) => decodeURIComponent(a.getAttribute('href').slice(6)));
  await card.click();
  await waitLoaded(page);
  await page.click('.viewer .show-palette');
  await page.waitForFunction(() => document.querySelectorAll('.viewer .palette li').length > 0, { timeout: 5000 }).catch(() => {});
  const colours = await page.$$eval('.viewer .palette li', (cells) => cells.map((li) => getComputedStyle(li).backgroundColor));
  const file = fs.readFileSync(path.join(folder, name));
  let own = [];
  if (name.endsWith('.BMP')) {
    const at = 14 + file.readUInt32LE(14);
    for (let i = 0; i < 256; ++i) own.push(`rgb(${file[at + 4 * i + 2]}, ${file[at + 4 * i + 1]}, ${file[at + 4 * i]})`);
  } else {
    for (let at = 8; at < file.length;) {
      const length = file.readUInt32BE(at), type = file.toString('latin1', at + 4, at + 8);
      if (type === 'PLTE') for (let i = 0; i < length; i += 3) own.push(`rgb(${file[at + 8 + i]}, ${file[at + 9 + i]}, ${file[at + 10 + i]})`);
      at += 12 + length;
    }
  }
  if (colours.join() !== own.join()) problems.push(`${name}'s palette in the view is not its file's (${colours.length} against ${own.length})`);
  // The pixel under the pointer: (3, 2) of the picture.
  const state = await dialogState(page);
  const scale = state.width / (await sizes(page))[name][0];
  await page.mouse.move(state.left + 3.5 * scale, state.top + 2.5 * scale);
  await sleep(50);
  const status = await page.$eval('.viewer .status', (p) => p.textContent);
  if (base.startsWith('http')) {
    // The colour as the browser decodes the file, and the lowest index of that colour.
    const helper = await decoder(browser);
    const colour = await helper.evaluate(async (src) => {
      const picture = await pixelsOf(src);
      return [...picture.data.slice(4 * (2 * picture.w + 3), 4 * (2 * picture.w + 3) + 3)];
    }, `data:${name.endsWith('.PNG') ? 'image/png' : 'image/bmp'};base64,${file.toString('base64')}`);
    await helper.close();
    const hex = colour.map((v) => v.toString(16).padStart(2, '0')).join('');
    const index = own.indexOf(`rgb(${colour.join(', ')})`);
    if (status !== `(3, 2) index ${index} #${hex}`) problems.push(`the pixel (3, 2) of ${name} is said as "${status}", not index ${index} #${hex}`);
  } else if (!status.startsWith('(3, 2) ')) {
    problems.push(`the pixel (3, 2) of ${name} is said as "${status}"`);
  }
  await page.close();
  return problems;
}

// Light or dark as the system is; animations still under reduced motion.
async function preferences(browser, base) {
  const problems = [];
  const page = await browser.newPage();
  await page.setViewport({ width: 1400, height: 900 });
  await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: 'dark' }, { name: 'prefers-reduced-motion', value: 'reduce' }]);
  await page.goto(base + 'index.html', { waitUntil: 'load' });
  const background = await page.evaluate(() => getComputedStyle(document.body).backgroundColor);
  const [r, g, b] = background.match(/\d+/g).map(Number);
  if (r + g + b > 3 * 60) problems.push(`the dark page's background is ${background}`);
  const animation = await page.$('a.card[data-still]');
  if (animation) {
    await animation.scrollIntoView();
    await page.waitForFunction((a) => a.querySelector('img').complete, {}, animation);
    const [still, current] = await animation.evaluate((a) => [a.dataset.still, a.querySelector('img').currentSrc]);
    if (!current.endsWith('/' + still)) problems.push(`under reduced motion the animation shows ${current}, not ${still}`);
  }
  await page.close();
  return problems;
}

// A phone, held upright, with touch.
async function phone(browser, base) {
  const problems = [];
  const page = await browser.newPage();
  await page.setViewport({ width: 360, height: 740, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
  await page.goto(base + 'index.html', { waitUntil: 'load' });
  const row = await page.$$eval('figure', (all) => all.filter((f) => Math.abs(f.getBoundingClientRect().top - all[0].getBoundingClientRect().top) < 2).length);
  if (row < 3) problems.push(`a phone shows ${row} pictures a row`);
  const low = await page.$$eval('nav a', (links) => links.filter((a) => a.getBoundingClientRect().height < 44).map((a) => a.textContent));
  if (low.length) problems.push(`links a finger can hardly hit: ${low.slice(0, 3).join(', ')} and ${low.length} in all`);
  const card = await page.$('a.card');
  const box = await card.boundingBox();
  await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
  await waitLoaded(page);
  let state = await dialogState(page);
  if (!state) {
    problems.push('a tap on a picture does not open its view');
    await page.close();
    return problems;
  }
  const first = state.name;
  // A tap on the picture leaves the view open; a swipe to the left shows the next.
  await page.touchscreen.tap(state.left + state.width / 2, state.top + state.height / 2);
  await sleep(50);
  if (!await dialogState(page)) problems.push('a tap on the picture closes the view');
  const swipe = async (from, to, y) => {
    await page.touchscreen.touchStart(from, y);
    for (let i = 1; i <= 5; ++i) await page.touchscreen.touchMove(from + (to - from) * i / 5, y);
    await page.touchscreen.touchEnd();
    await sleep(100);
  };
  await swipe(300, 60, 400);
  state = await dialogState(page);
  if (!state || state.name === first) problems.push(`a swipe to the left leaves ${first} shown`);
  await swipe(60, 300, 400);
  state = await dialogState(page);
  if (!state || state.name !== first) problems.push(`a swipe to the right does not go back to ${first}`);
  // Zoomed in past the screen, the picture pans and the bar stays where it is.
  for (let i = 0; i < 12; ++i) await page.tap('.viewer .zoom-in');
  const bar = await page.$eval('.viewer .close', (b) => b.getBoundingClientRect().left);
  await page.$eval('.viewer .stage', (stage) => { stage.scrollLeft = 200; });
  const moved = await page.$eval('.viewer .close', (b) => [b.getBoundingClientRect().left, b.getBoundingClientRect().right]);
  if (moved[0] !== bar || moved[0] < 0 || moved[1] > 360) problems.push(`panning moves the close button from ${bar} to ${moved[0]}`);
  await page.evaluate(() => history.back());
  await sleep(100);
  if (await dialogState(page)) problems.push('Back leaves the view open on a phone');
  // A picture larger than the screen opens smaller than its size, on whole pixels of it.
  await page.setViewport({ width: 300, height: 500, deviceScaleFactor: 1, isMobile: true, hasTouch: true });
  await page.goto(base + 'index.html', { waitUntil: 'load' });
  const wide = await page.$$eval('a.card', (all) => {
    const a = all.find((c) => Number(c.querySelector('img').getAttribute('width')) > 300);
    return a ? [decodeURIComponent(a.getAttribute('href').slice(6)), Number(a.querySelector('img').getAttribute('width'))] : null;
  });
  if (wide) {
    await page.$eval(`a.card[href="#zoom-${wide[0]}"]`, (a) => a.click());
    await waitLoaded(page);
    state = await dialogState(page);
    if (!state || state.width !== wide[1] / 2) problems.push(`${wide[0]} (${wide[1]} wide) opens ${state && state.width} wide on a screen of 300`);
  }
  await page.close();
  return problems;
}

// Without JavaScript: the views, their previous and next links and their way back.
async function plain(browser, base) {
  const problems = [];
  const page = await browser.newPage();
  await page.setJavaScriptEnabled(false);
  await page.setViewport({ width: 1600, height: 1000 });
  await page.goto(base + 'index.html', { waitUntil: 'load' });
  const view = await page.$eval('a.card', (a) => a.getAttribute('href').slice(1));
  const openView = () => page.evaluate(() => {
    const v = [...document.querySelectorAll('.zoom')].find((e) => getComputedStyle(e).display !== 'none');
    return v ? v.id : null;
  });
  await page.click('a.card');
  await sleep(50);
  if (await openView() !== view) problems.push(`without JavaScript ${view} does not open`);
  const next = await page.$eval(`[id="${view}"] a.next`, (a) => a.getAttribute('href'));
  await page.click(`[id="${view}"] a.next`);
  await sleep(50);
  if ('#' + await openView() !== next) problems.push(`without JavaScript "next" shows ${await openView()}`);
  await page.click(`[id="${next.slice(1)}"] a.close`);
  await sleep(50);
  if (await openView()) problems.push('without JavaScript "close" leaves the view open');
  await page.close();
  return problems;
}

// A gallery of many pictures: each page ready in under 3 s, under 100,000 elements.
async function many(browser, base, folder) {
  const problems = [];
  const pages = pagesOf(folder);
  for (const name of [pages[0], pages[Math.floor(pages.length / 2)], pages[pages.length - 1]]) {
    const page = await browser.newPage();
    await page.setViewport({ width: 1600, height: 1000 });
    await page.goto(base + name, { waitUntil: 'domcontentloaded' });
    const figures = await page.evaluate(() => {
      const [entry] = performance.getEntriesByType('navigation');
      return { ready: entry.domContentLoadedEventEnd, elements: document.getElementsByTagName('*').length };
    });
    if (figures.ready > 3000) problems.push(`${name} of ${pages.length} pages is ready after ${figures.ready.toFixed(0)} ms`);
    if (figures.elements >= 100000) problems.push(`${name} has ${figures.elements} elements`);
    // Its last picture, and on to the next page's first.
    await page.evaluate(() => [...document.querySelectorAll('a.card')].pop().click());
    await sleep(100);
    if (name !== pages[pages.length - 1]) {
      await Promise.all([page.waitForNavigation({ waitUntil: 'domcontentloaded' }), page.keyboard.press('ArrowRight')]);
      await sleep(100);
      const next = await dialogState(page);
      const expected = pages[pages.indexOf(name) + 1];
      if (!page.url().includes(expected) || !next) problems.push(`the right key on ${name}'s last picture leads to ${page.url()}, not ${expected}'s first`);
    }
    console.log(`${base}${name}: ready in ${figures.ready.toFixed(0)} ms, ${figures.elements} elements`);
    await page.close();
  }
  return problems;
}

// Firefox, where it is installed: the dialog with the mouse and the keys at every
// scale, and each page of many pictures scrolled to its end (one memory mapping a
// picture shown once crashed its tab).
async function firefox(folder, manyFolder) {
  const executable = process.env.FIREFOX || found(['firefox-esr', 'firefox']);
  if (!executable) {
    console.log('Firefox: not installed, not tried');
    return [];
  }
  const browser = await puppeteer.launch({ browser: 'firefox', executablePath: executable, headless: true });
  const problems = [];
  try {
    const base = pathToFileURL(folder).href + '/';
    problems.push(...await desktop(browser, base, folder));
    if (manyFolder) {
      const page = await browser.newPage();
      await page.setViewport({ width: 1600, height: 1000 });
      for (const name of pagesOf(manyFolder)) {
        await page.goto(pathToFileURL(manyFolder).href + '/' + name, { waitUntil: 'load' });
        await page.evaluate(async () => {
          for (let y = 0; y <= document.documentElement.scrollHeight; y += innerHeight) {
            scrollTo(0, y);
            await new Promise((resolve) => setTimeout(resolve, 5));
          }
        });
      }
      console.log(`Firefox: ${pagesOf(manyFolder).length} pages of many pictures scrolled through to their ends`);
      await page.close();
    }
  } finally {
    await browser.close();
  }
  return problems.map((problem) => `Firefox: ${problem}`);
}

const args = process.argv.slice(2);
const manyAt = args.indexOf('--many');
const manyFolder = manyAt >= 0 ? path.resolve(args.splice(manyAt, 2)[1]) : null;
const folders = args;
if (folders.length === 0) {
  console.error('usage: node gallery_test.mjs FOLDER... [--many FOLDER]');
  process.exit(2);
}
const executable = process.env.CHROMIUM || found(['chromium', 'chromium-browser', 'google-chrome']);
if (!executable) throw new Error('no Chromium on PATH; set CHROMIUM');
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tivoka-chromium-'));
const flags = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--force-color-profile=srgb', `--user-data-dir=${profile}`];
// Chromium will not start as root with its sandbox.
if (process.getuid?.() === 0) flags.push('--no-sandbox');
const browser = await puppeteer.launch({ executablePath: executable, headless: true, args: flags });
let problems = [];
try {
  for (const folder of folders) {
    const absolute = path.resolve(folder);
    const file = pathToFileURL(absolute).href + '/';
    problems = problems.concat(await check(browser, file, absolute));
    const server = await serve(absolute);
    const local = `http://127.0.0.1:${server.address().port}/`;
    problems = problems.concat(await check(browser, local, absolute));
    if (folder === folders[0] || fs.readdirSync(absolute).some((n) => n.endsWith('_ANIM.PNG'))) {
      problems = problems.concat(await desktop(browser, file, absolute), await palette(browser, file, absolute),
        await palette(browser, local, absolute), await preferences(browser, file), await phone(browser, file),
        await plain(browser, file));
    }
    server.close();
  }
  if (manyFolder) problems = problems.concat(await many(browser, pathToFileURL(manyFolder).href + '/', manyFolder));
} finally {
  await browser.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
problems = problems.concat(await firefox(path.resolve(folders[1] ?? folders[0]), manyFolder));
for (const problem of problems) console.log(problem);
process.exit(problems.length ? 1 : 0);

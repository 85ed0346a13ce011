// The page in a real browser (Debian's Chromium, driven by puppeteer-core)
// beside the native program run headless: the same keys give the same
// pictures, the same control.ini and the same exit status.
//
//   ZEMBRAST_PAGE    the built page (build-web/page)
//   ZEMBRAST_NATIVE  the native program, for the snapshots to compare with
//   CHROMIUM         the browser (else chromium on PATH)
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const child = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
let puppeteer = null;
try {
  puppeteer = require('puppeteer-core');
} catch (e) {
  // Said below as the reason the tests do not run.
}
const {readPng} = require('./png');
const {serve} = require('../../web/serve');

const PAGE = process.env.ZEMBRAST_PAGE;
const NATIVE = process.env.ZEMBRAST_NATIVE;

function chromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || '').split(':')) {
    const file = path.join(dir, 'chromium');
    if (fs.existsSync(file)) return file;
  }
  return null;
}

function tempDir() { return fs.mkdtempSync(path.join(os.tmpdir(), 'zembrast-web-')); }

// The native program run headless with a script: its status, and the
// snapshots asked for, read back, by time.
function native(args, lines, {windir = tempDir(), screen = '640x480', snapshots = []} = {}) {
  const dir = tempDir();
  // The script's times never go back: its lines and the snapshots in time order.
  const time = line => Number(line.split(' ')[1]);
  const script = lines.concat(snapshots.map(t => `at ${t} snapshot ${dir}/${t}.png`)).sort((a, b) => time(a) - time(b));
  fs.writeFileSync(path.join(dir, 'script'), script.join('\n') + '\n');
  const r = child.spawnSync(NATIVE, args, {env: {...process.env, ZEMBRAST_BACKEND: 'headless', ZEMBRAST_WINDIR: windir,
    ZEMBRAST_SCRIPT: path.join(dir, 'script'), ZEMBRAST_SCREEN: screen}, encoding: 'utf8'});
  const pictures = new Map(snapshots.filter(t => fs.existsSync(`${dir}/${t}.png`)).map(t => [t, readPng(`${dir}/${t}.png`)]));
  return {status: r.status, stderr: r.stderr, windir, pictures};
}

function controlIni(windir) {
  const file = path.join(windir, 'control.ini');
  return fs.existsSync(file) ? fs.readFileSync(file, 'latin1') : '';
}

// The canvas as RGB, read between two of the module's turns.
async function canvas(page) {
  const b64 = await page.evaluate(() => {
    const c = document.getElementById('screen');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let s = '';
    for (let i = 0; i < d.length; i += 4) s += String.fromCharCode(d[i], d[i + 1], d[i + 2]);
    return {width: c.width, height: c.height, rgb: btoa(s)};
  });
  return {width: b64.width, height: b64.height, rgb: Buffer.from(b64.rgb, 'base64')};
}

function same(a, b) { return a.width === b.width && a.height === b.height && a.rgb.equals(b.rgb); }

// Where pictures of the same thing at different times agree and are not
// black: the windows that stand still over a saver whose picture moves.
function stillParts(...pictures) {
  const [a] = pictures, mask = new Uint8Array(a.width * a.height);
  for (let i = 0; i < mask.length; ++i) {
    const at = p => p.rgb[i * 3] << 16 | p.rgb[i * 3 + 1] << 8 | p.rgb[i * 3 + 2];
    mask[i] = at(a) !== 0 && pictures.every(p => at(p) === at(a));
  }
  return mask;
}

// The pixels of the mask where the two pictures differ.
function differences(a, b, mask) {
  let n = 0;
  for (let i = 0; i < mask.length; ++i)
    if (mask[i] && (a.rgb[i * 3] !== b.rgb[i * 3] || a.rgb[i * 3 + 1] !== b.rgb[i * 3 + 1] || a.rgb[i * 3 + 2] !== b.rgb[i * 3 + 2])) ++n;
  return n;
}

const sleep = ms => new Promise(r => setTimeout(r, ms));
const untilRunning = page => page.waitForFunction(() => window.zembrast.running, {timeout: 10000});
const untilEnded = (page, runs) => page.waitForFunction(n => !window.zembrast.running && window.zembrast.runs >= n,
  {timeout: 10000}, runs);
const lastStatus = page => page.evaluate(() => window.zembrast.lastStatus);
// control.ini as the page keeps it in IndexedDB (null for none).
function keptControlIni(page) {
  return page.evaluate(() => new Promise((resolve, reject) => {
    const open = indexedDB.open('zembrast', 1);
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const get = open.result.transaction('files').objectStore('files').get('control.ini');
      get.onsuccess = () => resolve(get.result ? new TextDecoder('latin1').decode(get.result) : null);
    };
  }));
}

async function shiftTab(page) {
  await page.keyboard.down('Shift');
  await page.keyboard.press('Tab');
  await page.keyboard.up('Shift');
}

const skip = !PAGE || !fs.existsSync(path.join(PAGE || '', 'zembrast.wasm')) ? 'the page is not built (web/build.sh)'
           : !NATIVE ? 'ZEMBRAST_NATIVE names no native program' : !chromium() ? 'no chromium on PATH'
           : !puppeteer ? 'puppeteer-core is not installed (npm ci in tests/web)' : false;
if (skip) console.log('SKIPPED: ' + skip);

// The page's server and a headless Chromium with a profile of its own;
// `options`: more of puppeteer's launch options.
async function start(options) {
  const server = await serve(path.resolve(PAGE));
  const url = `http://127.0.0.1:${server.address().port}/`;
  const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync'];
  // Chromium does not start as root with its sandbox.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({executablePath: chromium(), headless: true, args, userDataDir: tempDir(),
                                          ...options});
  return {server, url, browser};
}

test.describe('the page in Chromium', {skip}, () => {
  let server, browser, url;
  test.before(async () => {
    ({server, url, browser} = await start({defaultViewport: {width: 800, height: 600}}));
  });
  test.after(async () => {
    if (browser) await browser.close();
    if (server) server.close();
  });
  // Each test in a browser context of its own: its own IndexedDB.
  async function open() {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', e => errors.push(e.message));
    await page.goto(url);
    return {page, context, errors};
  }

  test('the saver bounces, each frame the native snapshot of a tick, with its sound, follows the page\'s size; a move ends it with 0',
       async () => {
    const {page, context, errors} = await open();
    await page.click('#saver');
    await untilRunning(page);
    await sleep(600);
    const first = await canvas(page);
    await sleep(500);
    const second = await canvas(page);
    const ticks = Array.from({length: 200}, (_, k) => 50 * k + 1);
    const ref = native(['/s'], [], {screen: `${first.width}x${first.height}`, snapshots: ticks});
    const tickOf = picture => ticks.find(t => same(picture, ref.pictures.get(t)));
    const a = tickOf(first), b = tickOf(second);
    assert.ok(a !== undefined, 'the first frame is a native snapshot');
    assert.ok(b !== undefined, 'the second frame is a native snapshot');
    assert.ok(b > a, `the picture moved on (ticks ${a} and ${b})`);
    assert.strictEqual(await page.evaluate(() => document.getElementById('screen').style.cursor), 'none',
                       'the pointer is hidden over the saver');
    await page.waitForFunction(() => window.zembrast.sounds > 0, {timeout: 5000});
    assert.strictEqual(await page.evaluate(() => window.zembrast.audioState()), 'running');
    // The page's new size is the saver's new screen, drawn on.
    await page.setViewport({width: 720, height: 400});
    await page.waitForFunction(() => {
      const c = document.getElementById('screen');
      return c.width === 720 && c.height === 400 && window.zembrast.frameTimes.at(-1) > performance.now() - 500;
    }, {timeout: 5000});
    await page.mouse.move(100, 100);
    await page.mouse.move(200, 150);
    await untilEnded(page, 1);
    assert.strictEqual(await lastStatus(page), 0);
    assert.deepStrictEqual(errors, []);
    await context.close();
  });

  test('settings typed and confirmed are kept across a reload, and shown as the native program shows them, ' +
       'one pixel of the page\'s a pixel', async () => {
    const {page, context} = await open();
    await page.click('#settings');
    await untilRunning(page);
    await sleep(300);
    assert.deepStrictEqual(await page.evaluate(() => {
      const r = document.getElementById('screen').getBoundingClientRect();
      return [r.width, r.height, window.devicePixelRatio];
    }), [640, 480, 1], 'the desktop at its own size where the page has room for it');
    await page.keyboard.type('120');
    await page.keyboard.press('Enter');
    await untilEnded(page, 1);
    const ref = native(['/c'], ['at 100 type 120', 'at 200 key Enter']);
    assert.strictEqual(await lastStatus(page), ref.status);
    await page.waitForFunction(() => window.zembrast.kept > 0, {timeout: 5000});
    await page.reload();
    const kept = await keptControlIni(page);
    assert.strictEqual(kept, controlIni(ref.windir));
    assert.match(kept, /120/);
    await page.click('#settings');
    await untilRunning(page);
    await sleep(300);
    const shown = native(['/c'], [], {windir: ref.windir, snapshots: [300]}).pictures.get(300);
    assert.ok(same(await canvas(page), shown), 'the dialog shows the kept settings as the native one does');
    await page.keyboard.press('Escape');
    await untilEnded(page, 1);  // the first run of the page as reloaded
    await context.close();
  });

  test('Alt with a key is the mnemonic of the letter the layout gives it: a German Y, where a US keyboard has Z',
       async () => {
    const {page, context} = await open();
    await page.click('#settings');
    await untilRunning(page);
    await sleep(300);
    // The key at Z's place as a German layout types it, Alt held.
    const cdp = await page.createCDPSession();
    await page.keyboard.down('Alt');
    for (const type of ['keyDown', 'keyUp'])
      await cdp.send('Input.dispatchKeyEvent', {type, modifiers: 1, key: 'y', code: 'KeyZ', windowsVirtualKeyCode: 89});
    await page.keyboard.up('Alt');
    await page.keyboard.type('77');
    await page.keyboard.press('Enter');
    await untilEnded(page, 1);
    await page.waitForFunction(() => window.zembrast.kept > 0, {timeout: 5000});
    const kept = await keptControlIni(page);
    assert.match(kept, /yPosition=77/);
    assert.doesNotMatch(kept, /Speed=[^\n]*77/);
    await context.close();
  });

  test('a password set through the nested dialog: a wrong one brings the notice, the right one ends the saver',
       async () => {
    const {page, context} = await open();
    await page.click('#settings');
    await untilRunning(page);
    await sleep(300);
    await shiftTab(page);
    await page.keyboard.press('Space');
    await shiftTab(page);
    await page.keyboard.press('Enter');
    await sleep(300);
    await page.keyboard.type('Zorro9');
    await page.keyboard.press('Tab');
    await page.keyboard.type('zorro9');
    await page.keyboard.press('Enter');
    await sleep(200);
    await page.keyboard.press('Enter');
    await untilEnded(page, 1);
    const ref = native(['/c'], ['at 100 key Shift+Tab', 'at 110 key Space', 'at 120 key Shift+Tab', 'at 130 key Enter',
                                'at 200 type Zorro9', 'at 210 key Tab', 'at 220 type zorro9', 'at 230 key Enter',
                                'at 300 key Enter']);
    assert.strictEqual(await lastStatus(page), ref.status);

    await page.click('#saver');
    await untilRunning(page);
    await sleep(300);
    await page.keyboard.press('KeyA');
    await sleep(300);
    await page.keyboard.type('wrong');
    await page.keyboard.press('Enter');
    await sleep(400);
    const notice = await canvas(page);
    assert.strictEqual(await page.evaluate(() => window.zembrast.running), true, 'a wrong password ends nothing');
    const size = `${notice.width}x${notice.height}`;
    const saver = ['at 1000 key A', 'at 1200 type wrong', 'at 1300 key Enter'];
    const seen = native(['/s'], saver, {windir: ref.windir, screen: size, snapshots: [1250, 1700, 2300, 2900]});
    const still = stillParts(...[1700, 2300, 2900].map(t => seen.pictures.get(t)));
    assert.ok(differences(seen.pictures.get(1700), seen.pictures.get(1250), still) > 500, 'the notice stands still');
    assert.strictEqual(differences(notice, seen.pictures.get(1700), still), 0, 'the notice as the native one shows it');
    await page.keyboard.press('Enter');
    await sleep(200);
    await page.keyboard.press('KeyA');
    await sleep(300);
    await page.keyboard.type('zORRO9');
    await page.keyboard.press('Enter');
    await untilEnded(page, 2);
    assert.strictEqual(await lastStatus(page), 0);
    await context.close();
  });

  test('F1 in the settings opens the help, from the files built into the page', async () => {
    const {page, context} = await open();
    await page.click('#settings');
    await untilRunning(page);
    await sleep(300);
    await page.keyboard.press('F1');
    await sleep(500);
    const help = await canvas(page);
    const ref = native(['/c'], ['at 100 key F1'], {snapshots: [400, 900]});
    const still = stillParts(ref.pictures.get(400), ref.pictures.get(900));
    const before = native(['/c'], [], {snapshots: [400]}).pictures.get(400);
    assert.ok(differences(ref.pictures.get(400), before, still) > 1000, 'the help viewer shows');
    assert.strictEqual(differences(help, ref.pictures.get(400), still), 0, 'the help as the native one shows it');
    await context.close();
  });
});

// A phone: 375 x 812 CSS pixels, three of the screen's to each, touch.
const PHONE = {viewport: {width: 375, height: 812, deviceScaleFactor: 3, isMobile: true, hasTouch: true},
               userAgent: 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Mobile Safari/537.36'};

// A finger's tap on the pixel (x, y) of the canvas, wherever and however
// large the page shows it.
async function tapCanvas(page, x, y) {
  const r = await page.evaluate(() => {
    const c = document.getElementById('screen'), b = c.getBoundingClientRect();
    return {left: b.left, top: b.top, sx: b.width / c.width, sy: b.height / c.height};
  });
  await page.touchscreen.tap(r.left + (x + 0.5) * r.sx, r.top + (y + 0.5) * r.sy);
}

// What a touch keyboard does, with no key events of the letters: text
// committed (each character, or a word composed so far).
async function keyboardTypes(page, text, {oneByOne = true} = {}) {
  const cdp = await page.createCDPSession();
  for (const ch of oneByOne ? text : [text]) await cdp.send('Input.insertText', {text: ch});
  await cdp.detach();
}
// A word composed: its text as it grows, not yet committed.
async function keyboardComposes(page, word) {
  const cdp = await page.createCDPSession();
  for (let n = 1; n <= word.length; ++n)
    await cdp.send('Input.imeSetComposition', {text: word.slice(0, n), selectionStart: n, selectionEnd: n});
  await cdp.detach();
}

// Where the page's focus is, what the typing element is, and how much
// wider than the phone the page is (a phone's browser widens its viewport
// to the page's width, and shows it smaller).
const typingState = page => page.evaluate(phoneWidth => {
  const t = document.getElementById('typing'), c = document.getElementById('screen');
  return {focus: document.activeElement.id || document.activeElement.tagName, type: t.type, value: t.value,
          overflow: Math.max(document.documentElement.scrollWidth, window.innerWidth) - phoneWidth,
          canvas: c.getBoundingClientRect().width, ratio: window.devicePixelRatio,
          pixelated: getComputedStyle(c).imageRendering};
}, PHONE.viewport.width);

test.describe('the page on a phone in Chromium', {skip}, () => {
  let server, browser, url;
  test.before(async () => {
    ({server, url, browser} = await start({}));
  });
  test.after(async () => {
    if (browser) await browser.close();
    if (server) server.close();
  });
  async function open() {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', e => errors.push(e.message));
    await page.emulate(PHONE);
    await page.goto(url);
    return {page, context, errors};
  }

  test('the desktop fits the phone\'s width, its pixels square; a tap lands where it is shown; numbers typed and ' +
       'composed on the touch keyboard are kept as the native program keeps them; the focus is back on the button',
       async () => {
    const {page, context, errors} = await open();
    await page.tap('#settings');
    await untilRunning(page);
    await sleep(300);
    let state = await typingState(page);
    assert.ok(state.overflow <= 0, `the page is ${state.overflow} px wider than the phone`);
    assert.ok(state.canvas < 375 && state.canvas > 300, `the desktop is ${state.canvas} px wide`);
    assert.strictEqual(state.pixelated, 'pixelated');
    assert.deepStrictEqual([state.focus, state.type], ['typing', 'text'], 'the first field has the keyboard');
    await keyboardTypes(page, '120');
    // The gravity field, tapped after its "3": its text ends with the
    // caret there; Backspace of the touch keyboard, and a word composed.
    await tapCanvas(page, 196, 153);
    await sleep(600);  // no double click
    // Tapped again, the field that has the keyboard brings it back (put
    // away, it comes back only for the typing element focused anew).
    await page.evaluate(() => {
      window.typingFocused = 0;
      document.getElementById('typing').addEventListener('focus', () => { window.typingFocused++; });
    });
    await tapCanvas(page, 196, 153);
    await sleep(100);
    assert.ok(await page.evaluate(() => window.typingFocused) > 0, 'the typing element focused anew for a tap');
    await page.keyboard.press('Backspace');
    await keyboardComposes(page, '12');
    await sleep(100);
    const composing = await canvas(page);
    await keyboardTypes(page, '12', {oneByOne: false});
    await sleep(100);
    state = await typingState(page);
    assert.deepStrictEqual([state.focus, state.value], ['typing', ''], 'the typed text went on to the module');
    const shown = await canvas(page);
    // OK, tapped.
    await tapCanvas(page, 320, 69);
    await untilEnded(page, 1);
    const keys = ['at 100 type 120', 'at 200 key Tab', 'at 210 key Tab', 'at 220 key Tab', 'at 230 key Tab',
                  'at 240 key End', 'at 250 key Backspace', 'at 260 type 12'];
    const ref = native(['/c'], keys.concat(['at 400 key Enter']), {snapshots: [300]});
    assert.strictEqual(await lastStatus(page), ref.status);
    assert.ok(same(composing, ref.pictures.get(300)), 'a word shown as it is composed');
    assert.ok(same(shown, ref.pictures.get(300)), 'the fields as the native ones, typed with the keys');
    await page.waitForFunction(() => window.zembrast.kept > 0, {timeout: 5000});
    const kept = await page.evaluate(() => new Promise((resolve, reject) => {
      const open = indexedDB.open('zembrast', 1);
      open.onerror = () => reject(open.error);
      open.onsuccess = () => {
        const get = open.result.transaction('files').objectStore('files').get('control.ini');
        get.onsuccess = () => resolve(get.result ? new TextDecoder('latin1').decode(get.result) : null);
      };
    }));
    assert.strictEqual(kept, controlIni(ref.windir));
    assert.strictEqual((await typingState(page)).focus, 'settings', 'the focus is back on the button');
    assert.deepStrictEqual(errors, []);
    await context.close();
  });

  test('a password set by taps and typed on the touch keyboard into a password input; the saver over the whole ' +
       'phone asks for it, and the password typed there ends it', async () => {
    const {page, context, errors} = await open();
    await page.tap('#settings');
    await untilRunning(page);
    await sleep(300);
    await tapCanvas(page, 80, 199);   // Password Protected
    await tapCanvas(page, 317, 198);  // Set Password...
    await sleep(300);
    let state = await typingState(page);
    assert.deepStrictEqual([state.focus, state.type], ['typing', 'password'], 'a password field has the keyboard');
    await keyboardTypes(page, 'Zorro9');
    await tapCanvas(page, 290, 140);  // Retype New Password
    await keyboardTypes(page, 'zorro9');
    await tapCanvas(page, 114, 170);  // OK
    await sleep(300);
    state = await typingState(page);
    assert.strictEqual(state.focus, 'screen', 'a button has the focus: the keyboard is put away');
    await tapCanvas(page, 320, 69);   // OK
    await untilEnded(page, 1);
    const ref = native(['/c'], ['at 100 key Shift+Tab', 'at 110 key Space', 'at 120 key Shift+Tab', 'at 130 key Enter',
                                'at 200 type Zorro9', 'at 210 key Tab', 'at 220 type zorro9', 'at 230 key Enter',
                                'at 300 key Enter']);
    assert.strictEqual(await lastStatus(page), ref.status);

    await page.tap('#saver');
    await untilRunning(page);
    await sleep(300);
    await page.touchscreen.tap(180, 400);
    await sleep(300);
    state = await typingState(page);
    assert.deepStrictEqual([state.focus, state.type], ['typing', 'password'], 'the prompt has the keyboard');
    assert.ok(state.overflow <= 0, `the page is ${state.overflow} px wider than the phone`);
    const prompt = await canvas(page);
    assert.strictEqual(prompt.width, 375, 'the saver is as wide as the phone');
    await keyboardTypes(page, 'ZORRO9');
    await page.keyboard.press('Enter');
    await untilEnded(page, 2);
    assert.strictEqual(await lastStatus(page), 0);
    assert.strictEqual((await typingState(page)).focus, 'saver', 'the focus is back on the button');
    assert.deepStrictEqual(errors, []);
    await context.close();
  });

  test('the page links to the help, shown from the help files, and to README', async () => {
    const {page, context, errors} = await open();
    await Promise.all([page.waitForNavigation(), page.tap('nav a[href="help.html"]')]);
    await page.waitForFunction(() => document.querySelectorAll('#topics h2').length >= 2, {timeout: 5000});
    const help = await page.evaluate(() => Array.from(document.querySelectorAll('#topics h2, #topics p'),
                                                      e => e.textContent));
    const topics = ['zembrast.hlp', 'control.hlp'].map(name =>
      fs.readFileSync(path.join(__dirname, '../../saver/resources', name), 'latin1').split('\n').filter(l => l.trim() && l[0] !== '#')
        .map(l => l.replace(/^\[\d+\]\s*/, '')));
    assert.deepStrictEqual(help, topics.flat(), 'each topic\'s title and paragraphs, in order');
    await Promise.all([page.waitForNavigation(), page.tap('nav a[href="README.md"]')]);
    const readme = await page.evaluate(() => document.body.innerText);
    assert.ok(readme.startsWith('# Zembrast'), 'README as text');
    assert.deepStrictEqual(errors, []);
    await context.close();
  });
});

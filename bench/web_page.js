// node bench/web_page.js [SECONDS [ROUNDS [WxH]]] -- the page in headless
// Chromium beside the least a page does for the same drawing
// (bench/bare_page.html) and beside the native saver on an X server of its
// own (Xvfb), at the same screen size (1280x720), round after round (3).
// Each round runs the pages together, each in a browser context (and
// renderer) of its own, over the same seconds, so that a shared machine's
// load falls on each alike; then each page alone, with all of Chromium's
// processes counted; then the native saver.  The order of the pages turns
// from round to round.  Each page is measured for SECONDS (10) from 3 s
// after its first frame, when its code has been compiled at its best: the
// same ticks of the same run for the page and the bare page, which moves
// the picture as the saver does, pauses and bounces alike.
// Prints the medians of: for the page, the time from navigation to its
// first frame (the saver started by the link ?start=saver), frames a second
// (with the pauses the saver makes at the bottom of each bounce) and the
// time between two frames (the timer's period, outside those pauses); for
// each page, the main thread's busy time per wall second (Chromium's
// TaskDuration) and its renderer process's CPU (ProcessTime) together, and
// alone the CPU of all of Chromium's processes per wall second (the
// browser, the renderers and the GPU process: /proc schedstat of every
// thread); for the native saver, the CPU per wall second and the peak
// resident sizes of all its processes (the pid started and its
// descendants, found again at each reading).  The page's figures over the
// bare page's, the median of each round's ratio (and each round's, of the
// main thread together).  And the page's sizes, raw and gzipped.
//
// With BEFORE set to another build's page (one of main's, say), that page
// takes its turn in each round too, and the page is given over it as well.
//
//   PAGE (build-web/page), BEFORE (none), NATIVE (build/zembrast), CHROMIUM (chromium on PATH)
// Needs the page built (web/build.sh) and tests/web's node modules (npm ci).
'use strict';
const child = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const root = path.resolve(__dirname, '..');
const puppeteer = require(path.join(root, 'tests/web/node_modules/puppeteer-core'));
const {serve} = require(path.join(root, 'web/serve'));

const seconds = Number(process.argv[2] || 10), rounds = Number(process.argv[3] || 3);
const [width, height] = (process.argv[4] || '1280x720').split('x').map(Number);
const page = path.resolve(process.env.PAGE || path.join(root, 'build-web/page'));
const before = process.env.BEFORE ? path.resolve(process.env.BEFORE) : null;
const native = process.env.NATIVE || path.join(root, 'build/zembrast');
const chromium = process.env.CHROMIUM ||
  (process.env.PATH || '').split(':').map(d => path.join(d, 'chromium')).find(f => fs.existsSync(f));
const warmup = 3000;  // ms from a page's first frame to its measure: its code compiled at its best
const sleep = ms => new Promise(r => setTimeout(r, ms));
const median = xs => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// The process pid and all its descendants, as they are now.
function treePids(pid) {
  const parent = new Map();
  for (const p of fs.readdirSync('/proc').filter(d => /^[0-9]+$/.test(d))) {
    try {
      const stat = fs.readFileSync(`/proc/${p}/stat`, 'utf8');
      parent.set(Number(p), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch (e) {}  // a process that ended meanwhile
  }
  const tree = new Set([pid]);
  for (let more = true; more;) {
    more = false;
    for (const [p, pp] of parent) if (!tree.has(p) && tree.has(pp)) { tree.add(p); more = true; }
  }
  return [...tree];
}

// Every thread's time on a CPU, in ms, of each process of the tree: a Map.
function treeCpu(pid) {
  const cpu = new Map();
  for (const p of treePids(pid)) {
    try {
      cpu.set(p, fs.readdirSync(`/proc/${p}/task`).reduce((sum, t) => {
        try {
          return sum + Number(fs.readFileSync(`/proc/${p}/task/${t}/schedstat`, 'utf8').split(' ')[0]) / 1e6;
        } catch (e) {
          return sum;  // a thread that ended meanwhile
        }
      }, 0));
    } catch (e) {}
  }
  return cpu;
}

// What the tree spent between two readings (a process started meanwhile counts whole).
const spent = (c0, c1) => [...c1].reduce((sum, [p, ms]) => sum + ms - (c0.get(p) || 0), 0);

// The sum of the tree's processes' peak resident sizes, in MB.
function treePeakMb(pid) {
  return treePids(pid).reduce((sum, p) => {
    try {
      return sum + Number(/VmHWM:\s+(\d+)/.exec(fs.readFileSync(`/proc/${p}/status`, 'utf8'))[1]) / 1024;
    } catch (e) {
      return sum;
    }
  }, 0);
}

// A page opened in a browser context of its own and started; told when
// its first frame came, on this process's clock.
async function open(browser, url) {
  const context = await browser.createBrowserContext();
  const tab = await context.newPage();
  await tab.setViewport({width, height});
  const cdp = await tab.createCDPSession();
  await cdp.send('Performance.enable');
  await tab.goto(url);
  await tab.waitForFunction(() => window.zembrast.firstFrame !== null, {timeout: 10000});
  const [first, since] = await tab.evaluate(() => [window.zembrast.firstFrame, performance.now() - window.zembrast.firstFrame]);
  const metric = async () => Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics.map(m => [m.name, m.value]));
  return {context, tab, metric, first, firstAt: Date.now() - since};
}

// What a page open since its first frame does from WARMUP ms after it, for
// SECONDS: the same stretch of its run (the same ticks, pauses and bounces)
// for every page, whichever started first.  The main thread's busy time
// (TaskDuration), its time on a CPU (ThreadTime: less of what a busy machine
// adds by taking the CPU away in mid-task) and its renderer process's CPU
// (ProcessTime), per wall second.
async function measure(p, onEach) {
  await sleep(Math.max(0, p.firstAt + warmup - Date.now()));
  const m0 = await p.metric(), f0 = await p.tab.evaluate(() => window.zembrast.frames), c0 = onEach && onEach(), t0 = Date.now();
  await sleep(seconds * 1000);
  const m1 = await p.metric(), f1 = await p.tab.evaluate(() => window.zembrast.frames), c1 = onEach && onEach();
  const wall = (Date.now() - t0) / 1000;
  const times = await p.tab.evaluate(() => window.zembrast.frameTimes);
  return {first: p.first, fps: (f1 - f0) / wall, period: median(times.slice(1).map((t, i) => t - times[i])),
          main: (m1.TaskDuration - m0.TaskDuration) * 1000 / wall, cpu: (m1.ThreadTime - m0.ThreadTime) * 1000 / wall,
          renderer: (m1.ProcessTime - m0.ProcessTime) * 1000 / wall, all: onEach ? spent(c0, c1) / wall : null};
}

// The pages together, each in a renderer of its own, measured over the same
// seconds: a busy machine's load falls on each alike.
async function togetherRound(browser, urls) {
  const open_ = await Promise.all(urls.map(u => open(browser, u)));
  try {
    return await Promise.all(open_.map(p => measure(p)));
  } finally {
    await Promise.all(open_.map(p => p.context.close()));
  }
}

// One page alone, with every process of Chromium counted.
async function aloneRound(browser, url) {
  const p = await open(browser, url);
  try {
    const pid = browser.process().pid;
    return await measure(p, () => treeCpu(pid));
  } finally {
    await p.context.close();
  }
}

async function nativeRound(display) {
  const windir = fs.mkdtempSync(path.join(os.tmpdir(), 'zembrast-bench-'));
  const saver = child.spawn(native, ['/s'], {env: {...process.env, DISPLAY: display, ZEMBRAST_BACKEND: 'x11',
    ZEMBRAST_WINDIR: windir, WAYLAND_DISPLAY: ''}, stdio: 'ignore'});
  await sleep(2000);
  const c0 = treeCpu(saver.pid), t0 = Date.now();
  await sleep(seconds * 1000);
  const c1 = treeCpu(saver.pid), wall = (Date.now() - t0) / 1000, peak = treePeakMb(saver.pid);
  saver.kill('SIGTERM');
  await new Promise(r => saver.on('exit', r));
  fs.rmSync(windir, {recursive: true, force: true});
  return {cpu: spent(c0, c1) / wall, peak};
}

(async () => {
  for (const [what, file] of [['the native saver', native], ['the page', path.join(page, 'zembrast.wasm')],
                              ...(before ? [['the page before', path.join(before, 'zembrast.wasm')]] : [])])
    if (!fs.existsSync(file)) throw new Error(`${what} is not built: no ${file}`);
  // The X server picks a free display and says which (never one another program has).
  const xvfb = child.spawn('Xvfb', ['-displayfd', '3', '-screen', '0', `${width}x${height}x24`, '-nolisten', 'tcp'],
                           {stdio: ['ignore', 'ignore', 'ignore', 'pipe']});
  const display = ':' + await new Promise((resolve, reject) => {
    let said = '';
    xvfb.stdio[3].on('data', d => { said += d; if (said.includes('\n')) resolve(said.trim()); });
    xvfb.on('exit', () => reject(new Error('Xvfb did not start')));
  });
  const server = await serve(page, 0, {'bare.html': path.join(__dirname, 'bare_page.html')});
  const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'zembrast-chromium-'));
  const browser = await puppeteer.launch({executablePath: chromium, headless: true, args, userDataDir: profile});
  const url = `http://127.0.0.1:${server.address().port}/`;
  const beforeServer = before ? await serve(before, 0) : null;
  const beforeUrl = before ? `http://127.0.0.1:${beforeServer.address().port}/` : null;
  // Each round: the pages together, then each alone, then the native
  // saver; the order of the pages turns round after round, so that none is
  // always the first opened or the first measured after the native saver.
  const kinds = [['page', url + '?start=saver'], ...(before ? [['before', beforeUrl + '?start=saver']] : []),
                 ['bare', url + 'bare.html']];
  const together = {page: [], before: [], bare: []}, alone = {page: [], before: [], bare: []}, natives = [];
  try {
    for (let r = 0; r < rounds; ++r) {
      const order = kinds.map((_, i) => kinds[(i + r) % kinds.length]);
      const results = await togetherRound(browser, order.map(([, u]) => u));
      order.forEach(([k], i) => together[k].push(results[i]));
      for (const [k, u] of order) alone[k].push(await aloneRound(browser, u));
      natives.push(await nativeRound(display));
    }
  } finally {
    await browser.close();
    fs.rmSync(profile, {recursive: true, force: true});
    server.close();
    if (beforeServer) beforeServer.close();
    xvfb.kill();
  }
  const med = (runs, key) => median(runs.map(p => p[key]));
  const ratio = (a, b, key) => median(a.map((p, i) => p[key] / b[i][key])).toFixed(2);
  const row = (name, text) => console.log(`  ${name.padEnd(32)}${text}`);
  console.log(`page at ${width}x${height}, ${rounds} rounds of ${seconds} s from ${warmup / 1000} s after the first frame, medians:`);
  row('first frame after load', `${med(alone.page, 'first').toFixed(0)} ms`);
  row('frames a second', `${med(together.page, 'fps').toFixed(1)} (the bare page ${med(together.bare, 'fps').toFixed(1)})`);
  row('time between frames', `${med(together.page, 'period').toFixed(1)} ms`);
  console.log('  the pages together, over the same seconds:');
  const pages = before ? ['page', 'before', 'bare'] : ['page', 'bare'];
  const names = {page: 'the page', before: `the page before (${path.relative(root, before || '') || before})`, bare: 'the bare page'};
  for (const k of pages)
    row(`  ${k}`, `main thread ${med(together[k], 'main').toFixed(2)} ms/s busy, ${med(together[k], 'cpu').toFixed(2)} ms/s on a CPU; ` +
                 `its renderer ${med(together[k], 'renderer').toFixed(1)} ms/s`);
  console.log('  each alone, all of Chromium\'s processes:');
  for (const k of pages) row(`  ${k}`, `${med(alone[k], 'all').toFixed(2)} ms/s (main thread ${med(alone[k], 'main').toFixed(2)} ms/s)`);
  console.log('  medians of the rounds\' ratios:');
  const each = (a, b, key) => together[a].map((p, i) => (p[key] / together[b][i][key]).toFixed(2)).join(' ');
  const ratios = (a, b) => {
    row(`  ${a} / ${b}`, `main thread busy ${ratio(together[a], together[b], 'main')}x together (${each(a, b, 'main')}), ` +
        `${ratio(alone[a], alone[b], 'main')}x alone`);
    row('', `main thread on a CPU ${ratio(together[a], together[b], 'cpu')}x together (${each(a, b, 'cpu')})`);
    row('', `renderer ${ratio(together[a], together[b], 'renderer')}x; all of Chromium ${ratio(alone[a], alone[b], 'all')}x alone`);
  };
  ratios('page', 'bare');
  if (before) {
    ratios('before', 'bare');
    ratios('page', 'before');
  }
  for (const k of pages) console.log(`  (${k}: ${names[k]})`);
  row('native saver (X11, Xvfb)', `CPU ${med(natives, 'cpu').toFixed(2)} ms/s, peak RSS ${med(natives, 'peak').toFixed(1)} MB`);
  for (const f of ['zembrast.wasm', 'zembrast.js']) {
    const d = fs.readFileSync(path.join(page, f));
    console.log(`  ${f.padEnd(14)} ${(d.length / 1024).toFixed(0)} KB, gzip -9 ${(zlib.gzipSync(d, {level: 9}).length / 1024).toFixed(0)} KB`);
  }
})().catch(e => {
  console.error('web_page.js: ' + e.message);
  process.exit(1);
});

// node bench/web_page.js [SECONDS [ROUNDS [WxH]]] -- the page in headless
// Chromium beside the least a page does for the same drawing
// (bench/bare_page.html) and beside the native saver on an X server of its
// own (Xvfb), at the same screen size (1280x720), taking turns round after
// round (3), each for SECONDS (10) of steady running after two to start.
// Prints the
// medians of: for the page, the time from navigation to its first frame
// (the saver started by the link ?start=saver), frames a second (with the
// pauses the saver makes at the bottom of each bounce) and the time between
// two frames (the timer's period, outside those pauses), and the main
// thread's busy time per wall second (Chromium's TaskDuration) and the CPU
// of all of Chromium's processes per wall second meanwhile (the browser,
// its renderers and its GPU process: /proc schedstat of every thread); for
// the native saver, the CPU per wall second and the peak resident sizes of
// all its processes (the pid started and its descendants, found again at
// each reading).  The page's figures over the bare page's, the median of
// each round's ratio.  And the page's sizes, raw and gzipped.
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

async function pageRound(browser, url) {
  const chromiumPid = browser.process().pid;
  const context = await browser.createBrowserContext();
  const tab = await context.newPage();
  await tab.setViewport({width, height});
  const cdp = await tab.createCDPSession();
  await cdp.send('Performance.enable');
  await tab.goto(url);
  await tab.waitForFunction(() => window.zembrast.firstFrame !== null, {timeout: 10000});
  const first = await tab.evaluate(() => window.zembrast.firstFrame);
  await sleep(2000);
  const metric = async () => Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics.map(m => [m.name, m.value]));
  const m0 = await metric(), f0 = await tab.evaluate(() => window.zembrast.frames), c0 = treeCpu(chromiumPid), t0 = Date.now();
  await sleep(seconds * 1000);
  const m1 = await metric(), f1 = await tab.evaluate(() => window.zembrast.frames), c1 = treeCpu(chromiumPid);
  const wall = (Date.now() - t0) / 1000;
  const times = await tab.evaluate(() => window.zembrast.frameTimes);
  await context.close();
  const period = median(times.slice(1).map((t, i) => t - times[i]));
  return {first, fps: (f1 - f0) / wall, period, main: (m1.TaskDuration - m0.TaskDuration) * 1000 / wall,
          all: spent(c0, c1) / wall};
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
  const browser = await puppeteer.launch({executablePath: chromium, headless: true, args,
                                          userDataDir: fs.mkdtempSync(path.join(os.tmpdir(), 'zembrast-chromium-'))});
  const url = `http://127.0.0.1:${server.address().port}/`;
  const beforeServer = before ? await serve(before, 0) : null;
  const beforeUrl = before ? `http://127.0.0.1:${beforeServer.address().port}/` : null;
  const pages = [], befores = [], bares = [], natives = [];
  try {
    for (let r = 0; r < rounds; ++r) {
      pages.push(await pageRound(browser, url + '?start=saver'));
      if (before) befores.push(await pageRound(browser, beforeUrl + '?start=saver'));
      bares.push(await pageRound(browser, url + 'bare.html'));
      natives.push(await nativeRound(display));
    }
  } finally {
    await browser.close();
    server.close();
    if (beforeServer) beforeServer.close();
    xvfb.kill();
  }
  const m = key => median(pages.map(p => p[key]));
  console.log(`page at ${width}x${height}, ${rounds} rounds of ${seconds} s, medians:`);
  console.log(`  first frame after load      ${m('first').toFixed(0)} ms`);
  console.log(`  frames a second             ${m('fps').toFixed(1)}`);
  console.log(`  main thread busy            ${m('main').toFixed(2)} ms/s`);
  console.log(`  the bare page's, beside it  ${median(bares.map(b => b.main)).toFixed(2)} ms/s (${median(bares.map(b => b.fps)).toFixed(1)} frames a second)`);
  console.log(`  all of Chromium, the page   ${m('all').toFixed(2)} ms/s`);
  console.log(`  all of Chromium, the bare   ${median(bares.map(b => b.all)).toFixed(2)} ms/s`);
  const ratio = key => median(pages.map((p, i) => p[key] / bares[i][key])).toFixed(2);
  console.log(`  the page / the bare page, medians of the rounds: main thread ${ratio('main')}x, all of Chromium ${ratio('all')}x`);
  if (before) {
    const over = key => median(pages.map((p, i) => p[key] / befores[i][key])).toFixed(2);
    const b = key => median(befores.map(p => p[key])).toFixed(2);
    console.log(`  the page before (${path.relative(root, before) || before}): main thread ${b('main')} ms/s, ` +
                `all of Chromium ${b('all')} ms/s, ${b('fps')} frames a second`);
    console.log(`  the before page / the bare page: main thread ` +
                `${median(befores.map((p, i) => p.main / bares[i].main)).toFixed(2)}x, all of Chromium ` +
                `${median(befores.map((p, i) => p.all / bares[i].all)).toFixed(2)}x`);
    console.log(`  the page / the page before: main thread ${over('main')}x, all of Chromium ${over('all')}x`);
  }
  console.log(`  time between frames         ${m('period').toFixed(1)} ms`);
  console.log(`  native saver (X11, Xvfb) CPU ${median(natives.map(n => n.cpu)).toFixed(2)} ms/s, peak RSS ${median(natives.map(n => n.peak)).toFixed(1)} MB`);
  for (const f of ['zembrast.wasm', 'zembrast.js']) {
    const d = fs.readFileSync(path.join(page, f));
    console.log(`  ${f.padEnd(14)} ${(d.length / 1024).toFixed(0)} KB, gzip -9 ${(zlib.gzipSync(d, {level: 9}).length / 1024).toFixed(0)} KB`);
  }
})().catch(e => {
  console.error('web_page.js: ' + e.message);
  process.exit(1);
});

// node bench/web_tick.js [SECONDS [ROUNDS]] -- the saver's tick in the page,
// timed inside it: from the page's timer firing to the module's wait
// (Asyncify's rewinding), from there to its next wait (the module's work,
// and of it the putImageData), and from there until the stack has unwound
// to the browser (with the page's setTimeout), on average, the ticks of a
// pause apart from those that draw.  Each page of PAGES (build-web/page;
// several, comma-separated: builds to compare) is copied and timed in the
// copy (the built zembrast.js with a few timings added), served
// cross-origin isolated (so that performance.now() is precise to a few
// microseconds), at 1280x720 in headless Chromium; all of them together,
// for SECONDS (10) from 3 s after their start, ROUNDS (3) times; medians.
//   PAGES (build-web/page), CHROMIUM (chromium on PATH)
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const root = path.resolve(__dirname, '..');
const puppeteer = require(path.join(root, 'tests/web/node_modules/puppeteer-core'));
const {serve} = require(path.join(root, 'web/serve'));

const seconds = Number(process.argv[2] || 10), rounds = Number(process.argv[3] || 3);
const pages = (process.env.PAGES || path.join(root, 'build-web/page')).split(',').map(p => path.resolve(p));
const chromium = process.env.CHROMIUM ||
  (process.env.PATH || '').split(':').map(d => path.join(d, 'chromium')).find(f => fs.existsSync(f));
const sleep = ms => new Promise(r => setTimeout(r, ms));
const median = xs => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// The timings, added where the page's side of the backend (page.js) waits,
// wakes and puts, as emscripten has written it into zembrast.js.
const T = 'var T=window.__tick||(window.__tick={});';
const timings = [
  ['function _zembrast_page_wait(ms){',
   `function _zembrast_page_wait(ms){${T}T[Asyncify.state===Asyncify.State.Rewinding?"woke":"waits"]=performance.now();`],
  ['P.timer=safeSetTimeout(function(){P.wake=null;wakeUp()},ms)',
   `P.timer=safeSetTimeout(function(){P.wake=null;${T}var fired=performance.now();wakeUp();var done=performance.now();` +
   'var k=T.drew?"draw":"pause",put=T.put||0;T.drew=false;T.put=0;if(!(T.woke>=fired&&T.waits>=T.woke))return;' +
   'var s=T[k]||(T[k]={n:0,rewind:0,work:0,put:0,unwind:0});s.n++;s.rewind+=T.woke-fired;s.work+=T.waits-T.woke;' +
   's.put+=put;s.unwind+=done-T.waits},ms)'],
  ['P.context.putImageData(image,x,y,0,0,width,height)',
   `${T}var put0=performance.now();P.context.putImageData(image,x,y,0,0,width,height);T.put=(T.put||0)+performance.now()-put0;T.drew=true`],
];

function timedCopy(page) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zembrast-tick-'));
  for (const f of fs.readdirSync(page)) fs.copyFileSync(path.join(page, f), path.join(dir, f));
  let js = fs.readFileSync(path.join(dir, 'zembrast.js'), 'utf8');
  for (const [was, timed] of timings) {
    if (js.split(was).length !== 2) throw new Error(`${page}/zembrast.js: no single "${was}" to time (page.js changed?)`);
    js = js.replace(was, timed);
  }
  fs.writeFileSync(path.join(dir, 'zembrast.js'), js);
  return dir;
}

(async () => {
  for (const p of pages) if (!fs.existsSync(path.join(p, 'zembrast.wasm'))) throw new Error(`no page built in ${p}`);
  const copies = pages.map(timedCopy);
  const servers = await Promise.all(copies.map(d => serve(d, 0, {}, {
    'Cross-Origin-Opener-Policy': 'same-origin', 'Cross-Origin-Embedder-Policy': 'require-corp'})));
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'zembrast-chromium-'));
  const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({executablePath: chromium, headless: true, args, userDataDir: profile});
  const keys = ['rewind', 'work', 'put', 'unwind'];
  const got = pages.map(() => ({draw: Object.fromEntries(keys.map(k => [k, []])), pause: Object.fromEntries(keys.map(k => [k, []]))}));
  try {
    for (let r = 0; r < rounds; ++r) {
      const tabs = await Promise.all(servers.map(async s => {
        const context = await browser.createBrowserContext();
        const tab = await context.newPage();
        await tab.setViewport({width: 1280, height: 720});
        await tab.goto(`http://127.0.0.1:${s.address().port}/?start=saver`);
        return {context, tab};
      }));
      await sleep(3000);
      const read = () => Promise.all(tabs.map(t => t.tab.evaluate(() => JSON.parse(JSON.stringify(window.__tick || {})))));
      const a = await read();
      await sleep(seconds * 1000);
      const b = await read();
      tabs.forEach((t, i) => {
        for (const kind of ['draw', 'pause']) {
          const n = (b[i][kind] || {n: 0}).n - (a[i][kind] || {n: 0}).n;
          if (n > 0) for (const k of keys) got[i][kind][k].push((b[i][kind][k] - ((a[i][kind] || {})[k] || 0)) / n * 1000);
        }
      });
      await Promise.all(tabs.map(t => t.context.close()));
    }
  } finally {
    await browser.close();
    servers.forEach(s => s.close());
    for (const d of [profile, ...copies]) fs.rmSync(d, {recursive: true, force: true});
  }
  console.log(`the saver's tick in the page, 1280x720, ${rounds} rounds of ${seconds} s together, medians, us:`);
  pages.forEach((p, i) => {
    const m = (kind, k) => got[i][kind][k].length ? median(got[i][kind][k]) : NaN;
    const line = kind => `${kind === 'draw' ? 'a tick that draws' : 'a tick of a pause'}: rewinding ${m(kind, 'rewind').toFixed(1)}, ` +
      `work ${m(kind, 'work').toFixed(1)}${kind === 'draw' ? ` (putImageData ${m(kind, 'put').toFixed(1)})` : ''}, ` +
      `unwinding ${m(kind, 'unwind').toFixed(1)}`;
    console.log(`  ${path.relative(root, p) || p}\n    ${line('draw')}\n    ${line('pause')}`);
  });
})().catch(e => {
  console.error('web_tick.js: ' + e.message);
  process.exit(1);
});

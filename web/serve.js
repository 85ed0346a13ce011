// The page's files on 127.0.0.1 (node web/serve.js DIR [PORT], or required
// by the tests and the benchmark): GET of the files in DIR, with the types a
// browser wants for WebAssembly; nothing outside DIR.
'use strict';
const fs = require('fs');
const http = require('http');
const path = require('path');

const TYPES = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
               '.hlp': 'text/plain; charset=utf-8', '.md': 'text/plain; charset=utf-8'};

// Resolves to the server once it listens; port 0: the system's choice.
// `extra` maps more names to files of their own (the benchmark's bare page);
// `headers` go with every file (the cross-origin isolation of a benchmark).
function serve(dir, port = 0, extra = {}, headers = {}) {
  const root = path.resolve(dir);
  const server = http.createServer((req, res) => {
    let name;
    try {
      name = decodeURIComponent(new URL(req.url, 'http://x').pathname).replace(/^\/+/, '') || 'index.html';
    } catch (e) {
      res.writeHead(400).end();
      return;
    }
    const file = extra[name] || path.join(root, path.normalize(name));
    if (!extra[name] && !file.startsWith(root + path.sep)) {
      res.writeHead(404).end();
      return;
    }
    fs.stat(file, (err, st) => {
      if (err || !st.isFile()) {
        res.writeHead(404).end();
        return;
      }
      res.writeHead(200, {'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
                          'Cache-Control': 'no-cache', ...headers});
      fs.createReadStream(file).pipe(res);
    });
  });
  return new Promise((resolve, reject) => {
    server.on('error', reject);
    server.listen(port, '127.0.0.1', () => resolve(server));
  });
}

module.exports = {serve};

if (require.main === module) {
  const dir = process.argv[2], port = Number(process.argv[3] || 8080);
  if (!dir || !fs.existsSync(path.join(dir, 'zembrast.wasm'))) {
    console.error('serve.js: no page in ' + dir + ' (web/build.sh builds it)');
    process.exit(2);
  }
  serve(dir, port).then(s => console.log(`Zembrast is served at http://127.0.0.1:${s.address().port}/`),
                        e => {
                          console.error('serve.js: ' + e.message);
                          process.exit(2);
                        });
}

// PNG files read back to RGB, for comparing the page's canvas with the
// native program's snapshots: 8-bit RGB or RGBA, not interlaced, as both
// writers of the project make them.
'use strict';
const fs = require('fs');
const zlib = require('zlib');

function paeth(a, b, c) {
  const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// {width, height, rgb: Buffer of width * height * 3}
function readPng(path) {
  const d = fs.readFileSync(path);
  if (d.toString('latin1', 1, 4) !== 'PNG') throw new Error(path + ' is no PNG');
  let at = 8, width = 0, height = 0, channels = 0;
  const idat = [];
  while (at < d.length) {
    const length = d.readUInt32BE(at), type = d.toString('latin1', at + 4, at + 8);
    const data = d.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      if (data[8] !== 8 || (data[9] !== 2 && data[9] !== 6) || data[12] !== 0) throw new Error(path + ': not 8-bit RGB');
      channels = data[9] === 2 ? 3 : 4;
    } else if (type === 'IDAT') {
      idat.push(data);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels, out = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)], row = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const a = x >= channels ? out[y * stride + x - channels] : 0, b = y ? out[(y - 1) * stride + x] : 0;
      const c = x >= channels && y ? out[(y - 1) * stride + x - channels] : 0;
      const v = [row[x], row[x] + a, row[x] + b, row[x] + ((a + b) >> 1), row[x] + paeth(a, b, c)][filter];
      out[y * stride + x] = v & 0xFF;
    }
  }
  const rgb = Buffer.alloc(width * height * 3);
  for (let i = 0; i < width * height; ++i) out.copy(rgb, i * 3, i * channels, i * channels + 3);
  return {width, height, rgb};
}

module.exports = {readPng};

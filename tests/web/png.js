// Reads a palette PNG (bit depth 1, 2, 4 or 8, no interlace) into RGB pixels, enough for
// the program's pages; zlib is node's own.
'use strict';
const zlib = require('node:zlib');

function paeth(left, up, upLeft) {
  const p = left + up - upLeft;
  const [a, b, c] = [Math.abs(p - left), Math.abs(p - up), Math.abs(p - upLeft)];
  return a <= b && a <= c ? left : b <= c ? up : upLeft;
}

// Undoes the per-row filters; rows of `stride` bytes, filters working on whole bytes.
function unfilter(data, height, stride) {
  const out = Buffer.alloc(height * stride);
  for (let y = 0; y < height; y++) {
    const type = data[y * (stride + 1)];
    for (let x = 0; x < stride; x++) {
      const raw = data[y * (stride + 1) + 1 + x];
      const left = x > 0 ? out[y * stride + x - 1] : 0;
      const up = y > 0 ? out[(y - 1) * stride + x] : 0;
      const upLeft = x > 0 && y > 0 ? out[(y - 1) * stride + x - 1] : 0;
      const predictor = [0, left, up, (left + up) >> 1, paeth(left, up, upLeft)][type];
      out[y * stride + x] = (raw + predictor) & 0xFF;
    }
  }
  return out;
}

// { width, height, rgb: Buffer of width × height × 3 }
function readPalettePng(bytes) {
  let offset = 8;
  let header = null;
  let palette = null;
  const idat = [];
  while (offset < bytes.length) {
    const length = bytes.readUInt32BE(offset);
    const type = bytes.toString('latin1', offset + 4, offset + 8);
    const body = bytes.subarray(offset + 8, offset + 8 + length);
    if (type === 'IHDR') header = { width: body.readUInt32BE(0), height: body.readUInt32BE(4), depth: body[8], colourType: body[9], interlace: body[12] };
    else if (type === 'PLTE') palette = body;
    else if (type === 'IDAT') idat.push(body);
    offset += 12 + length;
  }
  if (!header || header.colourType !== 3 || header.interlace !== 0 || !palette) throw new Error('not a plain palette PNG');
  const { width, height, depth } = header;
  const stride = Math.ceil(width * depth / 8);
  const rows = unfilter(zlib.inflateSync(Buffer.concat(idat)), height, stride);
  const rgb = Buffer.alloc(width * height * 3);
  const perByte = 8 / depth;
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const byte = rows[y * stride + Math.floor(x / perByte)];
      const shift = 8 - depth * (x % perByte + 1);
      const index = (byte >> shift) & ((1 << depth) - 1);
      palette.copy(rgb, (y * width + x) * 3, index * 3, index * 3 + 3);
    }
  }
  return { width, height, rgb };
}

module.exports = { readPalettePng };

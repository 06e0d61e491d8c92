// Reads a PNG without interlace into RGB pixels: palette (bit depth 1, 2, 4 or 8) as the
// program writes its pages, or 8-bit RGB and RGBA as browsers save a canvas; zlib is node's own.
'use strict';
const zlib = require('node:zlib');

function paeth(left, up, upLeft) {
  const p = left + up - upLeft;
  const [a, b, c] = [Math.abs(p - left), Math.abs(p - up), Math.abs(p - upLeft)];
  return a <= b && a <= c ? left : b <= c ? up : upLeft;
}

// Undoes the per-row filters; rows of `stride` bytes, `pixelBytes` apart for the predictors.
function unfilter(data, height, stride, pixelBytes) {
  const out = Buffer.alloc(height * stride);
  for (let y = 0; y < height; y++) {
    const type = data[y * (stride + 1)];
    for (let x = 0; x < stride; x++) {
      const raw = data[y * (stride + 1) + 1 + x];
      const left = x >= pixelBytes ? out[y * stride + x - pixelBytes] : 0;
      const up = y > 0 ? out[(y - 1) * stride + x] : 0;
      const upLeft = x >= pixelBytes && y > 0 ? out[(y - 1) * stride + x - pixelBytes] : 0;
      const predictor = [0, left, up, (left + up) >> 1, paeth(left, up, upLeft)][type];
      out[y * stride + x] = (raw + predictor) & 0xFF;
    }
  }
  return out;
}

const CHANNELS = { 2: 3, 3: 1, 6: 4 };  // by colour type: RGB, palette, RGBA

// { width, height, rgb: Buffer of width × height × 3 }
function readPng(bytes) {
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
  const { width, height, depth, colourType } = header || {};
  const channels = CHANNELS[colourType];
  if (!channels || header.interlace !== 0 || (colourType === 3 ? !palette : depth !== 8)) throw new Error('unsupported PNG');
  const stride = Math.ceil(width * depth * channels / 8);
  const rows = unfilter(zlib.inflateSync(Buffer.concat(idat)), height, stride, Math.max(1, depth * channels / 8));
  const rgb = Buffer.alloc(width * height * 3);
  if (colourType !== 3) {
    for (let i = 0; i < width * height; i++) rows.copy(rgb, i * 3, i * channels, i * channels + 3);
    return { width, height, rgb };
  }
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

module.exports = { readPng };

// Icon maker of the browser build, as the module's imports of a node build of the program:
// the run goes on at every key wait by itself, and when plot page 1 is presented the same
// square of the chart as the desktop icon is cut from it and written as the site's icons
// (192 and 512 px, a maskable 512 px with the chart inside its safe circle, a 32 px favicon).
// Usage: WEB_ICONS_DIR=<site folder> node web_icons.js.
mergeInto(LibraryManager.library, {
  lsqlab_web_key: function () { return 13; },
  // The reports are not wanted in the build's log.
  lsqlab_web_key__postset: 'out = function () {};',
  lsqlab_web_clear: function () {},
  lsqlab_web_exit_words: function () {},
  lsqlab_web_close_page: function () {},
  lsqlab_web_show_page: function (rgba, width, height, pageNumber) {
    if (pageNumber !== 1) return;
    var fs = require('fs');
    var path = require('path');
    var zlib = require('zlib');
    // The square cut from the 640 × 350 EGA page: the frame's upper-left corner, the rising
    // curve and the markers of the samples at x = 1 to 5.
    var SIZE = 256, LEFT = 128, TOP = 22;
    if (width !== 640 || height !== 350) throw new Error('web_icons: page 1 is not an EGA page');
    var square = new Float64Array(SIZE * SIZE * 3);
    for (var y = 0; y < SIZE; y++) {
      for (var x = 0; x < SIZE; x++) {
        for (var c = 0; c < 3; c++) square[(y * SIZE + x) * 3 + c] = HEAPU8[rgba + ((TOP + y) * width + LEFT + x) * 4 + c];
      }
    }
    // The square scaled to n px by the area each icon pixel covers, on a black icon of size px.
    function icon(size, n) {
      var out = Buffer.alloc(size * size * 3);
      var offset = (size - n) / 2, step = SIZE / n;
      for (var oy = 0; oy < n; oy++) {
        for (var ox = 0; ox < n; ox++) {
          var sum = [0, 0, 0];
          for (var sy = Math.floor(oy * step); sy < Math.ceil((oy + 1) * step); sy++) {
            var wy = Math.min(sy + 1, (oy + 1) * step) - Math.max(sy, oy * step);
            for (var sx = Math.floor(ox * step); sx < Math.ceil((ox + 1) * step); sx++) {
              var w = wy * (Math.min(sx + 1, (ox + 1) * step) - Math.max(sx, ox * step));
              for (var k = 0; k < 3; k++) sum[k] += w * square[(sy * SIZE + sx) * 3 + k];
            }
          }
          for (var k2 = 0; k2 < 3; k2++) out[((oy + offset) * size + ox + offset) * 3 + k2] = Math.round(sum[k2] / (step * step));
        }
      }
      return out;
    }
    var table = [];
    for (var n = 0; n < 256; n++) {
      var r = n;
      for (var b = 0; b < 8; b++) r = r & 1 ? 0xEDB88320 ^ (r >>> 1) : r >>> 1;
      table[n] = r >>> 0;
    }
    function crc32(bytes) {
      var crc = 0xFFFFFFFF;
      for (var i = 0; i < bytes.length; i++) crc = table[(crc ^ bytes[i]) & 0xFF] ^ (crc >>> 8);
      return (crc ^ 0xFFFFFFFF) >>> 0;
    }
    function chunk(type, body) {
      var head = Buffer.alloc(8);
      head.writeUInt32BE(body.length, 0);
      head.write(type, 4, 'latin1');
      var tail = Buffer.alloc(4);
      tail.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), body])), 0);
      return Buffer.concat([head, body, tail]);
    }
    function png(size, rgb) {
      var header = Buffer.alloc(13);
      header.writeUInt32BE(size, 0);
      header.writeUInt32BE(size, 4);
      header[8] = 8;  // bits per channel
      header[9] = 2;  // RGB
      var rows = Buffer.alloc(size * (size * 3 + 1));
      for (var y2 = 0; y2 < size; y2++) rgb.copy(rows, y2 * (size * 3 + 1) + 1, y2 * size * 3, (y2 + 1) * size * 3);
      return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', header),
        chunk('IDAT', zlib.deflateSync(rows, { level: 9 })), chunk('IEND', Buffer.alloc(0))]);
    }
    var dir = process.env.WEB_ICONS_DIR;
    // The maskable icon keeps the chart inside the central circle of 80 % that every mask shows.
    [['icon-192.png', 192, 192], ['icon-512.png', 512, 512], ['icon-maskable-512.png', 512, 288],
     ['favicon.png', 32, 32]].forEach(function (entry) {
      fs.writeFileSync(path.join(dir, entry[0]), png(entry[1], icon(entry[1], entry[2])));
    });
  },
});

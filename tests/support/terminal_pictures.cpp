/*
 * Takes pictures out of captured terminal output and turns them back into pixels to compare with
 * the page drawn. The last_ functions cut out the final picture sent, base64_decode restores its
 * bytes where needed, and read_png_bytes or decode_sixel passes them through a temporary folder to
 * read_png. page_mismatches then checks the result against palette indexes. Output without a
 * complete picture gives an empty string or an empty SentPng.
 */
#include "terminal_pictures.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "process.h"
#include "temp_root.h"

namespace {

// Writes bytes as the whole of the file at path, NUL bytes included.
void write_bytes(const std::string& path, const std::string& bytes)
{
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f)
    return;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

}  // namespace

PngImage read_png_bytes(const std::string& png)
{
  const std::string dir = make_temp_dir();
  write_bytes(dir + "/sent.png", png);
  PngImage image = read_png(dir + "/sent.png");
  remove_tree(dir);
  return image;
}

PngImage decode_sixel(const std::string& sixel)
{
  const std::string dir = make_temp_dir();
  write_bytes(dir + "/page.six", sixel);
  RunOptions options;
  options.args = {"-i", dir + "/page.six", "-o", dir + "/page.png"};
  const RunResult run = run_program("sixel2png", options);
  PngImage image = read_png(dir + "/page.png");
  // A converter that fails, or is not on PATH (exit code 127), makes the image not ok, whatever
  // file it left behind.
  if (run.exit_code != 0)
    image.ok = false;
  remove_tree(dir);
  return image;
}

std::string base64_decode(const std::string& text)
{
  std::string bytes;
  uint32_t group = 0;
  int bits = 0;
  for (const char c : text) {
    int value = -1;
    if (c >= 'A' && c <= 'Z')
      value = c - 'A';
    else if (c >= 'a' && c <= 'z')
      value = c - 'a' + 26;
    else if (c >= '0' && c <= '9')
      value = c - '0' + 52;
    else if (c == '+')
      value = 62;
    else if (c == '/')
      value = 63;
    // Padding and line breaks are skipped, so chunks may be joined as they came.
    if (value < 0)
      continue;
    group = group << 6 | static_cast<uint32_t>(value);
    bits += 6;
    // Each character adds 6 bits and a byte leaves as soon as 8 are there: "TQ" is 19 and 16, 19
    // << 6 | 16 = 1232, and 1232 >> 4 = 77, 'M'. The 4 bits left over are dropped. Old bits stay
    // in group, but the mask hides them.
    if (bits >= 8) {
      bits -= 8;
      bytes.push_back(static_cast<char>((group >> bits) & 0xFF));
    }
  }
  return bytes;
}

std::string last_sixel(const std::string& out)
{
  const size_t start = out.rfind("\x1bP");
  if (start == std::string::npos)
    return "";
  const size_t end = out.find("\x1b\\", start);
  // Both the introducer and the two-byte terminator are kept; a picture cut off before its
  // terminator gives "".
  return end == std::string::npos ? "" : out.substr(start, end + 2 - start);
}

namespace {

int key_value(const std::string& keys, const std::string& key)
{
  for (size_t at = 0; at < keys.size();) {
    const size_t end = std::min(keys.find_first_of(",;:", at), keys.size());
    // Compared only where a field starts, so "c" is not found inside another key. In
    // "a=T,c=80,r=24" it gives 80; a missing key gives 0, the same as a written 0.
    if (keys.compare(at, key.size() + 1, key + "=") == 0)
      return std::atoi(keys.c_str() + at + key.size() + 1);
    at = end + 1;
  }
  return 0;
}

}  // namespace

SentPng last_kitty_png(const std::string& out)
{
  SentPng sent;
  const size_t first = out.rfind("\x1b_Ga=T,");
  if (first == std::string::npos)
    return sent;
  std::string text;
  for (size_t at = first;;) {
    const size_t semicolon = out.find(';', at);
    const size_t end = out.find("\x1b\\", at);
    if (semicolon == std::string::npos || end == std::string::npos || semicolon > end)
      return {};
    const std::string keys = out.substr(at + 3, semicolon - at - 3);
    if (at == first) {
      sent.columns = key_value(keys, "c");
      sent.rows = key_value(keys, "r");
    }
    // Joined before decoding, because decoding a chunk alone would lose its leftover bits when its
    // length is no multiple of 4.
    text += out.substr(semicolon + 1, end - semicolon - 1);
    sent.chunk_sizes.push_back(end - semicolon - 1);
    // m=1 announces another chunk; m=0 or no m at all ends the picture.
    if (key_value(keys, "m") == 0)
      break;
    at = end + 2;
    // The next chunk must follow directly; other text in between voids the whole picture.
    if (out.compare(at, 3, "\x1b_G") != 0)
      return {};
  }
  sent.png = base64_decode(text);
  return sent;
}

SentPng last_inline_png(const std::string& out)
{
  SentPng sent;
  const size_t start = out.rfind("\x1b]1337;File=");
  if (start == std::string::npos)
    return sent;
  const size_t colon = out.find(':', start);
  const size_t end = out.find('\a', start);
  if (colon == std::string::npos || end == std::string::npos || colon > end)
    return sent;
  const std::string keys = out.substr(start + 12, colon - start - 12);
  sent.columns = key_value(keys, "width");
  sent.rows = key_value(keys, "height");
  sent.png = base64_decode(out.substr(colon + 1, end - colon - 1));
  return sent;
}

int page_mismatches(const PngImage& shown, const std::vector<uint8_t>& page, int width, int height,
                    const uint32_t* palette, int tolerance, std::string* first_mismatch)
{
  int mismatches = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Samples at the middle of each page pixel, which keeps the index inside a shown picture of
      // another size: 640 wide shown at 1280 maps x = 0 to 1 and x = 639 to 1279.
      const int sx = static_cast<int>((x + 0.5) * shown.width / width);
      const int sy = static_cast<int>((y + 0.5) * shown.height / height);
      const uint32_t got = shown.rgb[static_cast<size_t>(sy) * shown.width + sx];
      const uint32_t want = palette[page[static_cast<size_t>(y) * width + x]];
      bool same = true;
      for (const int shift : {16, 8, 0})
        same = same && std::abs(static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((want >> shift) & 0xFF)) <=
                           tolerance;
      if (same)
        continue;
      // Only the first mismatch is described, though all are counted; first_mismatch may be null
      // and stays untouched when everything matches.
      if (mismatches++ == 0 && first_mismatch) {
        char text[128];
        std::snprintf(text, sizeof text, "page pixel (%d, %d): shown %06X, the page's %06X", x, y, got, want);
        *first_mismatch = text;
      }
    }
  return mismatches;
}

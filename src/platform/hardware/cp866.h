// Code page 866, the DOS Cyrillic code page in which every text of the program is stored.
// Owns the table from CP866 bytes to Unicode, the one UTF-8 decoder of the program, and
// `cp866`, which turns a UTF-8 string literal into CP866 bytes at compile time, so sources
// can spell the Russian texts readably.
#pragma once

#include <cstddef>
#include <cstdint>

// clang-format off
// Unicode code point of each byte from 0x80 on; bytes below 0x80 are ASCII.
inline constexpr char32_t cp866_upper_half[128] = {
  U'А', U'Б', U'В', U'Г', U'Д', U'Е', U'Ж', U'З', U'И', U'Й', U'К', U'Л', U'М', U'Н', U'О', U'П',  // 80
  U'Р', U'С', U'Т', U'У', U'Ф', U'Х', U'Ц', U'Ч', U'Ш', U'Щ', U'Ъ', U'Ы', U'Ь', U'Э', U'Ю', U'Я',  // 90
  U'а', U'б', U'в', U'г', U'д', U'е', U'ж', U'з', U'и', U'й', U'к', U'л', U'м', U'н', U'о', U'п',  // A0
  U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',  // B0
  U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',  // C0
  U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',  // D0
  U'р', U'с', U'т', U'у', U'ф', U'х', U'ц', U'ч', U'ш', U'щ', U'ъ', U'ы', U'ь', U'э', U'ю', U'я',  // E0
  U'Ё', U'ё', U'Є', U'є', U'Ї', U'ї', U'Ў', U'ў', U'°', U'∙', U'·', U'√', U'№', U'¤', U'■', U'\u00A0', // F0
};
// clang-format on

// The CP866 byte of a code point, or -1 where the code page has none.
constexpr int cp866_from_unicode(char32_t code)
{
  if (code < 0x80)
    return static_cast<int>(code);
  for (int i = 0; i < 128; ++i)
    if (cp866_upper_half[i] == code)
      return 0x80 + i;
  return -1;
}

// Length of the UTF-8 sequence that lead starts: 1–4, or 0 for a continuation byte or a
// byte that starts none.
constexpr int utf8_length(unsigned char lead)
{
  if (lead < 0x80)
    return 1;
  if ((lead & 0xE0) == 0xC0)
    return 2;
  if ((lead & 0xF0) == 0xE0)
    return 3;
  return (lead & 0xF8) == 0xF0 ? 4 : 0;
}

constexpr bool utf8_continues(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// One decoded UTF-8 character: its code point and its length in bytes (0 when malformed).
struct Utf8Char {
  char32_t code = 0;
  int length = 0;
};

// Decodes the character at the start of bytes, of which available are there. Malformed
// (a bad lead, a missing or wrong continuation byte) is length 0; overlong forms pass, for
// the callers to judge.
constexpr Utf8Char utf8_decode(const char* bytes, std::size_t available)
{
  const auto lead = static_cast<unsigned char>(bytes[0]);
  const int length = utf8_length(lead);
  if (length == 0 || static_cast<std::size_t>(length) > available)
    return {};
  constexpr unsigned char LEAD_BITS[5] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  char32_t code = lead & LEAD_BITS[length];
  for (int k = 1; k < length; ++k) {
    const auto byte = static_cast<unsigned char>(bytes[k]);
    if (!utf8_continues(byte))
      return {};
    code = (code << 6) | (byte & 0x3F);
  }
  return {code, length};
}

// A CP866 text made at compile time; N bounds its length (the UTF-8 source is never shorter).
template <std::size_t N>
struct Cp866Text {
  char bytes[N] = {};
  std::size_t length = 0;
  constexpr const char* c_str() const { return bytes; }
  constexpr operator const char*() const { return bytes; }
};

// Converts a UTF-8 literal to CP866; a character outside the code page stops the compilation.
template <std::size_t N>
consteval Cp866Text<N> cp866(const char (&utf8)[N])
{
  Cp866Text<N> out;
  std::size_t i = 0;
  while (i + 1 < N) {
    const Utf8Char c = utf8_decode(utf8 + i, N - 1 - i);
    if (c.length == 0)
      throw "text is not valid UTF-8";
    const int byte = cp866_from_unicode(c.code);
    if (byte < 0)
      throw "character has no code page 866 byte";
    out.bytes[out.length++] = static_cast<char>(byte);
    i += static_cast<std::size_t>(c.length);
  }
  out.bytes[out.length] = '\0';
  return out;
}

// Code page 866, the DOS Cyrillic code page in which every text of the program is stored.
// Owns the table from CP866 bytes to Unicode and `cp866`, which turns a UTF-8 string literal
// into CP866 bytes at compile time, so sources can spell the Russian texts readably.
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
    const auto lead = static_cast<unsigned char>(utf8[i]);
    char32_t code = 0;
    int extra = 0;
    if (lead < 0x80) {
      code = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      code = lead & 0x1F;
      extra = 1;
    } else if ((lead & 0xF0) == 0xE0) {
      code = lead & 0x0F;
      extra = 2;
    } else {
      throw "text is not valid UTF-8 or lies outside code page 866";
    }
    for (int k = 1; k <= extra; ++k)
      code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    const int byte = cp866_from_unicode(code);
    if (byte < 0)
      throw "character has no code page 866 byte";
    out.bytes[out.length++] = static_cast<char>(byte);
    i += 1 + extra;
  }
  out.bytes[out.length] = '\0';
  return out;
}

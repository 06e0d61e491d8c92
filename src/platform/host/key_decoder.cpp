// Key decoding from terminal escape sequences and UTF-8 into the PC's key codes.
#include "platform/host/key_decoder.h"

#include "platform/hardware/cp866.h"

namespace {

constexpr int ESC = KEY_ESC;
constexpr int MAX_SEQUENCE_BYTES = 32;  // longer runs are not key sequences; stop swallowing

// clang-format off
// PC extended codes of Alt with a printable key, by ASCII code from '!' (0x21) to '~' (0x7E);
// a shifted character counts as its key (Alt-Shift-X is Alt-X, Alt-! is Alt-1), as on a
// US PC keyboard. The punctuation keys' codes are those of the 101-key keyboard.
constexpr uint8_t ALT_CODES[] = {
  //  !    "    #    $    %    &    '    (    )    *    +    ,    -    .    /
     120,  40, 122, 123, 124, 126,  40, 128, 129, 127, 131,  51, 130,  52,  53,
  // 0    1    2    3    4    5    6    7    8    9    :    ;    <    =    >    ?
    129, 120, 121, 122, 123, 124, 125, 126, 127, 128,  39,  39,  51, 131,  52,  53,
  // @    A    B    C    D    E    F    G    H    I    J    K    L    M    N    O
    121,  30,  48,  46,  32,  18,  33,  34,  35,  23,  36,  37,  38,  50,  49,  24,
  // P    Q    R    S    T    U    V    W    X    Y    Z    [    \    ]    ^    _
     25,  16,  19,  31,  20,  22,  47,  17,  45,  21,  44,  26,  43,  27, 125, 130,
  // `    a    b    c    d    e    f    g    h    i    j    k    l    m    n    o
     41,  30,  48,  46,  32,  18,  33,  34,  35,  23,  36,  37,  38,  50,  49,  24,
  // p    q    r    s    t    u    v    w    x    y    z    {    |    }    ~
     25,  16,  19,  31,  20,  22,  47,  17,  45,  21,  44,  26,  43,  27,  41,
};
// clang-format on
static_assert(sizeof ALT_CODES == 0x7E - 0x21 + 1, "one code for each printable ASCII byte");

// Terminals send Alt with a key as Esc followed by the key's character.
bool is_alt_key_byte(int byte) { return byte >= 0x21 && byte <= 0x7E; }
int alt_key(int byte) { return KEY_EXTENDED + ALT_CODES[byte - 0x21]; }

int read_byte_from(KeyDecoder* decoder, ByteReader read_byte, int wait_ms)
{
  if (decoder->pushed_back != KEY_NO_BYTE) {
    const int byte = decoder->pushed_back;
    decoder->pushed_back = KEY_NO_BYTE;
    return byte;
  }
  return read_byte(wait_ms);
}

// Final letter of a CSI or SS3 sequence without a number: arrows, Home, End, F1–F4.
int extended_from_letter(int final_byte)
{
  switch (final_byte) {
    case 'A': return KEY_EXTENDED + PC_UP;
    case 'B': return KEY_EXTENDED + PC_DOWN;
    case 'C': return KEY_EXTENDED + PC_RIGHT;
    case 'D': return KEY_EXTENDED + PC_LEFT;
    case 'H': return KEY_EXTENDED + PC_HOME;
    case 'F': return KEY_EXTENDED + PC_END;
    case 'P': return KEY_EXTENDED + PC_F1;
    case 'Q': return KEY_EXTENDED + PC_F1 + 1;
    case 'R': return KEY_EXTENDED + PC_F1 + 2;
    case 'S': return KEY_EXTENDED + PC_F1 + 3;
    default: return ESC;
  }
}

// "CSI n ~" as xterm, rxvt and the Linux console send it.
int extended_from_tilde(int number)
{
  switch (number) {
    case 1:
    case 7: return KEY_EXTENDED + PC_HOME;
    case 2: return KEY_EXTENDED + PC_INS;
    case 3: return KEY_EXTENDED + PC_DEL;
    case 4:
    case 8: return KEY_EXTENDED + PC_END;
    case 5: return KEY_EXTENDED + PC_PGUP;
    case 6: return KEY_EXTENDED + PC_PGDN;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: return KEY_EXTENDED + PC_F1 + (number - 11);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: return KEY_EXTENDED + PC_F6 + (number - 17);
    case 23: return KEY_EXTENDED + PC_F11;
    case 24: return KEY_EXTENDED + PC_F12;
    default: return ESC;
  }
}

// The rest of a sequence after "Esc [" or "Esc O": parameters (digits and ';', of which the
// first number counts and modifiers are ignored), then one final byte 0x40–0x7E.
int decode_sequence(KeyDecoder* decoder, ByteReader read_byte, int wait_ms, bool csi)
{
  int first_number = -1;
  bool in_first = true;
  for (int n = 0; n < MAX_SEQUENCE_BYTES; ++n) {
    const int byte = read_byte_from(decoder, read_byte, wait_ms);
    if (byte < 0 && n == 0)
      return alt_key(csi ? '[' : 'O');  // no sequence after all: Alt-[ or Alt-Shift-O
    if (byte < 0)
      return ESC;  // cut short: swallowed as one unknown key
    if (byte >= '0' && byte <= '9') {
      if (in_first)
        first_number = (first_number < 0 ? 0 : first_number) * 10 + (byte - '0');
      if (first_number > 9999)
        first_number = 9999;
      continue;
    }
    if (byte >= 0x20 && byte <= 0x3F) {  // ';' and other parameter or intermediate bytes
      in_first = false;
      continue;
    }
    if (byte == '[' && csi && n == 0) {  // Linux console F1–F5: "Esc [ [ A" … "Esc [ [ E"
      const int letter = read_byte_from(decoder, read_byte, wait_ms);
      return (letter >= 'A' && letter <= 'E') ? KEY_EXTENDED + PC_F1 + (letter - 'A') : ESC;
    }
    if (byte >= 0x40 && byte <= 0x7E) {
      if (byte == '~')
        return csi ? extended_from_tilde(first_number) : ESC;
      return extended_from_letter(byte);
    }
    decoder->pushed_back = byte;  // a control or high byte cannot be in a sequence: a new key
    return ESC;
  }
  return ESC;
}

// A UTF-8 character from its lead byte; malformed input is '?' and its stray byte is kept.
int decode_utf8(KeyDecoder* decoder, ByteReader read_byte, int wait_ms, int lead)
{
  char bytes[4] = {static_cast<char>(lead)};
  const int length = utf8_length(static_cast<unsigned char>(lead));
  if (length < 2)
    return '?';  // a continuation byte or an invalid lead
  for (int k = 1; k < length; ++k) {
    const int byte = read_byte_from(decoder, read_byte, wait_ms);
    if (byte < 0 || !utf8_continues(static_cast<unsigned char>(byte))) {
      if (byte >= 0)
        decoder->pushed_back = byte;
      return '?';
    }
    bytes[k] = static_cast<char>(byte);
  }
  const Utf8Char c = utf8_decode(bytes, sizeof bytes);
  const int cp866_code = c.code < 0x80 ? -1 : cp866_from_unicode(c.code);  // overlong forms too
  return cp866_code < 0 ? '?' : cp866_code;
}

}  // namespace

int decode_key(KeyDecoder* decoder, ByteReader read_byte, int escape_wait_ms)
{
  const int byte = read_byte_from(decoder, read_byte, -1);
  if (byte == KEY_END_OF_INPUT || byte == KEY_NO_BYTE)
    return KEY_END_OF_INPUT;
  if (byte == '\n' || byte == '\r')
    return KEY_ENTER;
  if (byte == 0x7F)
    return KEY_BACKSPACE;
  if (byte == 0)
    return KEY_EXTENDED + 3;  // Ctrl-2 (NUL): on a PC keyboard the extended key 0, 3
  if (byte >= 0x80)
    return decode_utf8(decoder, read_byte, escape_wait_ms, byte);
  if (byte != ESC)
    return byte;
  const int next = read_byte_from(decoder, read_byte, escape_wait_ms);
  if (next == '[' || next == 'O')
    return decode_sequence(decoder, read_byte, escape_wait_ms, next == '[');
  if (is_alt_key_byte(next))
    return alt_key(next);
  if (next >= 0)
    decoder->pushed_back = next;
  return ESC;
}

// The answers read one sequence at a time: control strings (APC, DCS, OSC) up to their end,
// control sequences (CSI) by their marker and final byte, every other byte a key.
#include "platform/host/terminal_answers.h"

#include <cstring>

namespace {

constexpr char ESC = 0x1b;
constexpr char BEL = 0x07;
constexpr int PARAMETERS_MAX = 16;            // parameters of one sequence kept, the rest read past
constexpr uint32_t PARAMETER_MAX = 99999999;  // a longer number stays at this
constexpr uint32_t SIXEL_ATTRIBUTE = 4;       // in the primary device attributes
constexpr uint32_t SIXEL_GEOMETRY_ITEM = 2;   // XTSMGRAPHICS item of the sixel picture's size

// One control sequence: ESC [ marker? parameters intermediates* final.
struct ControlSequence {
  char marker = 0;  // '?', '>', '=' or '<'; 0 for none
  uint32_t parameters[PARAMETERS_MAX] = {};
  int count = 0;              // parameters given, at most PARAMETERS_MAX
  int16_t intermediates = 0;  // 1 when bytes 0x20–0x2f came before the final byte
  int16_t broken = 0;         // 1 when parameter bytes followed them: neither answer nor key
  char final = 0;
};

enum class Scan : int16_t { complete, unfinished, malformed };

// A control sequence from bytes[at] (its ESC); end is set past its final byte, or past the
// bytes read when it is unfinished or malformed.
Scan scan_control_sequence(const char* bytes, size_t length, size_t at, ControlSequence* sequence, size_t* end)
{
  size_t i = at + 2;
  if (i < length && bytes[i] && std::strchr("?>=<", bytes[i]))
    sequence->marker = bytes[i++];
  uint32_t value = 0;
  bool intermediate_seen = false;  // no parameter may follow one
  for (; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (intermediate_seen && byte >= 0x30 && byte <= 0x3f) {
      sequence->broken = 1;  // read on to its final byte, and then dropped
      continue;
    }
    if (byte >= '0' && byte <= '9') {
      value = value > PARAMETER_MAX / 10 ? PARAMETER_MAX : value * 10 + (byte - '0');
    } else if (byte == ';' || (byte >= 0x40 && byte <= 0x7e)) {
      if (sequence->count < PARAMETERS_MAX)
        sequence->parameters[sequence->count++] = value;
      value = 0;
      if (byte != ';') {
        sequence->final = static_cast<char>(byte);
        *end = i + 1;
        return Scan::complete;
      }
    } else if (byte < 0x20 || byte > 0x2f) {  // neither parameter, intermediate nor final
      *end = i;
      return Scan::malformed;
    } else {
      intermediate_seen = true;
      sequence->intermediates = 1;
    }
  }
  *end = i;
  return Scan::unfinished;
}

// A control string from bytes[at] (ESC and its introducer) up to its terminator: ESC \, or
// BEL too for an operating system command. payload and payload_length are what lies between.
Scan scan_control_string(const char* bytes, size_t length, size_t at, size_t* end, const char** payload,
                         size_t* payload_length)
{
  const bool bell_ends = bytes[at + 1] == ']';
  for (size_t i = at + 2; i < length; ++i) {
    if ((bytes[i] == BEL && bell_ends) || (bytes[i] == ESC && i + 1 < length && bytes[i + 1] == '\\')) {
      *payload = bytes + at + 2;
      *payload_length = i - at - 2;
      *end = i + (bytes[i] == BEL ? 1 : 2);
      return Scan::complete;
    }
  }
  *end = length;
  return Scan::unfinished;
}

uint32_t within(uint32_t value, uint32_t largest) { return value >= 1 && value <= largest ? value : 0; }

void add_keys(TerminalAnswers* answers, const char* bytes, size_t count)
{
  for (size_t i = 0; i < count && answers->key_count < TERMINAL_KEYS_MAX; ++i)
    answers->keys[answers->key_count++] = bytes[i];
}

// A kitty graphics answer: "G" then its keys, ";" and "OK" for a picture the terminal took.
void take_control_string(const char* payload, size_t length, TerminalAnswers* answers)
{
  if (length < 1 || payload[0] != 'G' || answers->primary_seen)
    return;
  const void* semicolon = std::memchr(payload, ';', length);
  if (!semicolon)
    return;
  const size_t at = static_cast<size_t>(static_cast<const char*>(semicolon) - payload) + 1;
  if (length - at >= 2 && payload[at] == 'O' && payload[at + 1] == 'K')
    answers->kitty = 1;
}

// The answers among the control sequences; true when the sequence was one (a key otherwise).
bool take_control_sequence(const ControlSequence& s, TerminalAnswers* answers)
{
  if (s.intermediates)
    return s.marker != 0;  // none of the answers asked for has them
  if (s.marker == '?' && s.final == 'c') {
    answers->primary_seen = 1;
    for (int i = 1; i < s.count; ++i)
      if (s.parameters[i] == SIXEL_ATTRIBUTE)
        answers->sixel = 1;
    return true;
  }
  if (s.marker == '?' && s.final == 'S') {
    if (s.count >= 4 && s.parameters[0] == SIXEL_GEOMETRY_ITEM && s.parameters[1] == 0) {
      const uint32_t width = within(s.parameters[2], TERMINAL_PIXELS_MAX);
      const uint32_t height = within(s.parameters[3], TERMINAL_PIXELS_MAX);
      answers->sixel_width_max = width && height ? width : 0;
      answers->sixel_height_max = width && height ? height : 0;
    }
    return true;
  }
  if (s.marker == 0 && s.final == 't') {  // window reports; no key ends in t
    const uint32_t largest = s.count == 3 && s.parameters[0] == 4 ? TERMINAL_PIXELS_MAX : TERMINAL_CELL_MAX;
    const uint32_t height = s.count == 3 ? within(s.parameters[1], largest) : 0;
    const uint32_t width = s.count == 3 ? within(s.parameters[2], largest) : 0;
    if (height && width && s.parameters[0] == 4) {
      answers->area_width = width;
      answers->area_height = height;
    } else if (height && width && s.parameters[0] == 6) {
      answers->cell_width = width;
      answers->cell_height = height;
    }
    return true;
  }
  return s.marker != 0;  // the keys' sequences carry no marker: any other is an answer
}

// True when the control sequence read is keys; an answer is taken into answers instead.
bool is_key_sequence(Scan scan, const ControlSequence& sequence, TerminalAnswers* answers)
{
  if (sequence.broken)
    return false;
  if (scan == Scan::complete)
    return !take_control_sequence(sequence, answers);
  return sequence.marker == 0;  // cut off or malformed: keys unless it looked like an answer
}

}  // namespace

size_t parse_terminal_answers(const char* bytes, size_t length, bool at_end, TerminalAnswers* answers)
{
  size_t i = 0;
  while (i < length) {
    if (bytes[i] != ESC || i + 1 >= length) {
      if (bytes[i] == ESC && !at_end)
        return i;  // an Esc that may start a sequence
      add_keys(answers, bytes + i, 1);
      ++i;
      continue;
    }
    const char introducer = bytes[i + 1];
    size_t end = i + 2;
    if (introducer == '_' || introducer == 'P' || introducer == ']') {
      const char* payload = nullptr;
      size_t payload_length = 0;
      if (scan_control_string(bytes, length, i, &end, &payload, &payload_length) == Scan::unfinished)
        return at_end ? length : i;  // an answer that never ended is no answer
      if (introducer == '_')
        take_control_string(payload, payload_length, answers);
    } else if (introducer == '[') {
      ControlSequence sequence;
      const Scan scan = scan_control_sequence(bytes, length, i, &sequence, &end);
      if (scan == Scan::unfinished && !at_end)
        return i;
      if (is_key_sequence(scan, sequence, answers))
        add_keys(answers, bytes + i, end - i);
      else if (scan == Scan::unfinished)
        answers->cut_answer = 1;  // the rest of it may still come
    } else {
      add_keys(answers, bytes + i, 1);  // Esc as a key, or the start of Alt with a key
      end = i + 1;
    }
    i = end;
  }
  return i;
}

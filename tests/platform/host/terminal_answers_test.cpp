// The terminal's answers told apart from keys: what real terminals answer, sizes out of bounds,
// answers cut off or never ended, and keys typed among the answers kept in order.
#include "platform/host/terminal_answers.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TerminalAnswers parse(const std::string& bytes, bool at_end = true)
{
  TerminalAnswers answers;
  parse_terminal_answers(bytes.data(), bytes.size(), at_end, &answers);
  return answers;
}

std::string keys(const TerminalAnswers& answers) { return std::string(answers.keys, answers.key_count); }

struct Case {
  const char* what;
  std::string bytes;
  int primary_seen, sixel, kitty;
  uint32_t area_width, area_height, cell_width, cell_height, sixel_width, sixel_height;
  std::string keys;
};

// Every field of the parse against the case.
void expect_parsed(const Case& c)
{
  SCOPED_TRACE(c.what);
  const TerminalAnswers a = parse(c.bytes);
  EXPECT_EQ(a.primary_seen, c.primary_seen);
  EXPECT_EQ(a.sixel, c.sixel);
  EXPECT_EQ(a.kitty, c.kitty);
  EXPECT_EQ(a.area_width, c.area_width);
  EXPECT_EQ(a.area_height, c.area_height);
  EXPECT_EQ(a.cell_width, c.cell_width);
  EXPECT_EQ(a.cell_height, c.cell_height);
  EXPECT_EQ(a.sixel_width_max, c.sixel_width);
  EXPECT_EQ(a.sixel_height_max, c.sixel_height);
  EXPECT_EQ(keys(a), c.keys);
}

TEST(TerminalAnswers, WhatTerminalsAnswer)
{
  const std::string kitty_ok = "\x1b_Gi=31;OK\x1b\\";
  const Case cases[] = {
      {"xterm -ti vt340", "\x1b[4;600;800t\x1b[6;20;10t\x1b[?2;0;1000;1000S\x1b[?63;1;2;4;6;9;15;22c", 1, 1, 0, 800,
       600, 10, 20, 1000, 1000, ""},
      {"kitty", kitty_ok + "\x1b[4;700;1100t\x1b[?62;c", 1, 0, 1, 1100, 700, 0, 0, 0, 0, ""},
      {"linux console", "\x1b[?6c", 1, 0, 0, 0, 0, 0, 0, 0, 0, ""},
      {"vt100: 4 is the class, not an attribute", "\x1b[?4;2c", 1, 0, 0, 0, 0, 0, 0, 0, 0, ""},
      {"kitty's answer after the attributes is none", "\x1b[?62c" + kitty_ok, 1, 0, 0, 0, 0, 0, 0, 0, 0, ""},
      {"kitty refusing", "\x1b_Gi=31;ENOTSUPPORTED:x\x1b\\\x1b[?62c", 1, 0, 0, 0, 0, 0, 0, 0, 0, ""},
      {"sixel geometry refused", "\x1b[?2;3;0S\x1b[?63;4c", 1, 1, 0, 0, 0, 0, 0, 0, 0, ""},
      {"silent", "", 0, 0, 0, 0, 0, 0, 0, 0, 0, ""},
  };
  for (const Case& c : cases)
    expect_parsed(c);
}

// A size that is zero, negative (a minus sign is no parameter byte), huge or overflowing is no
// size; a malformed or never-ended answer gives nothing, and nothing after it is lost.
TEST(TerminalAnswers, BadSizesAndBrokenAnswersAreNoAnswer)
{
  const Case cases[] = {
      {"zero", "\x1b[4;0;800t\x1b[?62c", 1, 0, 0, 0, 0, 0, 0, 0, 0, ""},
      {"beyond the largest", "\x1b[4;600;16385t\x1b[6;20;513t\x1b[?62c", 1, 0, 0, 0, 0, 0, 0, 0, 0, ""},
      {"overflowing", "\x1b[4;99999999999999999999;800t\x1b[?2;0;4294967297;9S\x1b[?62c", 1, 0, 0, 0, 0, 0, 0, 0, 0,
       ""},
      {"negative", "\x1b[4;-600;800t\x1b[?2;0;-800;600S\x1b[?62c", 1, 0, 0, 0, 0, 0, 0, 0, 0, ""},
      {"too few parameters", "\x1b[4;600t\x1b[?2;0;800S\x1b[?62c", 1, 0, 0, 0, 0, 0, 0, 0, 0, ""},
      {"an answer that never ends", "\x1b[?62c\x1b_Gi=31;OK" + std::string(3000, 'A'), 1, 0, 0, 0, 0, 0, 0, 0, 0, ""},
      {"the attributes cut off", "\x1b[?63;4", 0, 0, 0, 0, 0, 0, 0, 0, 0, ""},
      {"a control byte inside an answer",
       "\x1b[?63;\x01"
       "4c",
       0, 0, 0, 0, 0, 0, 0, 0, 0,
       "\x01"
       "4c"},
  };
  for (const Case& c : cases)
    expect_parsed(c);
}

// Keys typed before, between and after the answers stay keys, in order, escape sequences and
// UTF-8 included; answers never turn into keys.
TEST(TerminalAnswers, KeysAmongTheAnswersKeepTheirOrder)
{
  const TerminalAnswers a = parse("a\x1b[A\x1b_Gi=31;OK\x1b\\\r\x1b[4;600;800t\xd0\xb6\x1b[?62;4c\x1b[24~\x03");
  EXPECT_EQ(keys(a), "a\x1b[A\r\xd0\xb6\x1b[24~\x03");
  EXPECT_EQ(a.kitty, 1);
  EXPECT_EQ(a.sixel, 1);
  EXPECT_EQ(a.area_width, 800u);
}

// While more may come, an unfinished sequence at the end waits: the attributes are not seen
// before they are whole, and an Esc alone may still start a key's sequence. At the end a
// cut-off key sequence is kept as keys, a cut-off answer dropped.
TEST(TerminalAnswers, AnUnfinishedSequenceWaitsForMoreUntilTheEnd)
{
  const std::string bytes = "x\x1b[?63;4";
  TerminalAnswers waiting;
  EXPECT_EQ(parse_terminal_answers(bytes.data(), bytes.size(), false, &waiting), 1u);
  EXPECT_EQ(waiting.primary_seen, 0);
  EXPECT_EQ(keys(parse("\x1b", false)), "");
  EXPECT_EQ(keys(parse("\x1b")), "\x1b");
  EXPECT_EQ(keys(parse("\x1b[1;5")), "\x1b[1;5");
  EXPECT_EQ(keys(parse(bytes)), "x");
  // Cut off at the end, an answer is told apart from a key's sequence, whose rest never comes.
  EXPECT_EQ(parse(bytes).cut_answer, 1);
  EXPECT_EQ(parse("\x1b[1;5").cut_answer, 0);
  EXPECT_EQ(parse("\x1b[?63;4c").cut_answer, 0);
}

// More typed-ahead bytes than are kept: the first ones stay, nothing is written past the room.
TEST(TerminalAnswers, TypedAheadBytesBeyondTheRoomAreDropped)
{
  const TerminalAnswers a = parse(std::string(TERMINAL_KEYS_MAX + 50, 'k') + "\x1b[?62c");
  EXPECT_EQ(a.key_count, TERMINAL_KEYS_MAX);
  EXPECT_EQ(a.primary_seen, 1);
}

}  // namespace

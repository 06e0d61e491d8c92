// Key decoding: terminal byte sequences and UTF-8 input become DOS key codes.
#include "platform/host/terminal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "probe.h"
#include "process.h"

namespace {

// A scripted input: bytes, with '\xFE' standing for a pause longer than the Esc wait.
struct ScriptedInput {
  std::string bytes;
  size_t next = 0;
};
ScriptedInput scripted;

constexpr char PAUSE = '\xFE';

int scripted_byte(int wait_ms)
{
  if (scripted.next >= scripted.bytes.size())
    return KEY_END_OF_INPUT;
  if (scripted.bytes[scripted.next] == PAUSE) {
    if (wait_ms >= 0) {
      ++scripted.next;
      return KEY_NO_BYTE;
    }
    ++scripted.next;  // a reader that waits forever just sees the next byte
    return scripted_byte(wait_ms);
  }
  return static_cast<unsigned char>(scripted.bytes[scripted.next++]);
}

// Every key of the input as the decoder gives it, extended keys as KEY_EXTENDED + code.
std::vector<int> decode_all(const std::string& bytes, int escape_wait_ms)
{
  scripted = {bytes, 0};
  KeyDecoder decoder;
  std::vector<int> keys;
  for (int key = decode_key(&decoder, scripted_byte, escape_wait_ms); key != KEY_END_OF_INPUT;
       key = decode_key(&decoder, scripted_byte, escape_wait_ms))
    keys.push_back(key);
  return keys;
}

constexpr int X = KEY_EXTENDED;

struct DecodeCase {
  const char* what;
  std::string bytes;
  std::vector<int> keys;
};

TEST(KeyDecoding, SequencesOfXtermAndLinuxConsole)
{
  const DecodeCase cases[] = {
      {"ordinary keys and Ctrl-C", "a Z\x03", {'a', ' ', 'Z', 3}},
      {"Enter as CR or LF, Backspace as DEL or BS", "\r\n\x7F\x08\t", {13, 13, 8, 8, 9}},
      {"CSI arrows", "\x1b[A\x1b[B\x1b[C\x1b[D", {X + 72, X + 80, X + 77, X + 75}},
      {"SS3 arrows (application mode)", "\x1bOA\x1bOD", {X + 72, X + 75}},
      {"modifiers ignored", "\x1b[1;5A\x1b[1;2D\x1b[5;3~\x1bO5P", {X + 72, X + 75, X + 73, X + 59}},
      {"Home End in three forms",
       "\x1b[H\x1b[F\x1bOH\x1bOF\x1b[1~\x1b[4~\x1b[7~\x1b[8~",
       {X + 71, X + 79, X + 71, X + 79, X + 71, X + 79, X + 71, X + 79}},
      {"Ins Del PgUp PgDn", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {X + 82, X + 83, X + 73, X + 81}},
      {"F1-F4 xterm", "\x1bOP\x1bOQ\x1bOR\x1bOS", {X + 59, X + 60, X + 61, X + 62}},
      {"F1-F12 by number",
       "\x1b[11~\x1b[15~\x1b[17~\x1b[21~\x1b[23~\x1b[24~",
       {X + 59, X + 63, X + 64, X + 68, X + 133, X + 134}},
      {"F1-F5 Linux console", "\x1b[[A\x1b[[E", {X + 59, X + 63}},
      {"unknown sequences are one Esc each", "\x1b[99~x\x1b[1;5Zy\x1bOzw", {27, 'x', 27, 'y', 27, 'w'}},
      {"Esc then Esc, space or a control byte is two keys", "\x1b\x1b\x1b \x1b\r", {27, 27, 27, ' ', 27, 13}},
      {"Ctrl-Z is an ordinary key", "\x1a", {26}},
      {"NUL is Ctrl-2, the extended key 3", std::string("\0\x03", 2), {X + 3, 3}},
      {"Esc at the end of input", "q\x1b", {'q', 27}},
      {"sequence cut by the end", "\x1b[1;", {27}},
      {"sequence cut by a control byte", "\x1b[1\r", {27, 13}},
      {"Cyrillic in UTF-8", "\xD0\x96\xD1\x8F\xD0\x81", {0x86, 0xEF, 0xF0}},
      {"outside the code page", "\xE2\x82\xAC\xF0\x9F\x98\x80\xC3\xA9", {'?', '?', '?'}},
      {"malformed UTF-8 keeps the stray byte",
       "\xD0"
       "a\x96"
       "b\xC1\x81",
       {'?', 'a', '?', 'b', '?'}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(decode_all(c.bytes, -1), c.keys) << c.what;
}

// Alt with a key arrives as Esc and the key's character: one key, the PC extended code.
TEST(KeyDecoding, AltWithAPrintableKeyIsOneExtendedKey)
{
  const DecodeCase cases[] = {
      {"Alt-X, Alt-Q, Alt-P, Alt-A, Alt-L, Alt-Z, Alt-M",
       "\x1bx\x1bq\x1bp\x1b"
       "a\x1bl\x1bz\x1bm",
       {X + 45, X + 16, X + 25, X + 30, X + 38, X + 44, X + 50}},
      {"uppercase as lowercase", "\x1bX\x1bQ\x1bM", {X + 45, X + 16, X + 50}},
      {"digits, minus and equals",
       "\x1b"
       "1\x1b"
       "9\x1b"
       "0\x1b-\x1b=",
       {X + 120, X + 128, X + 129, X + 130, X + 131}},
      {"shifted digit keys as their key", "\x1b!\x1b)\x1b_\x1b+", {X + 120, X + 129, X + 130, X + 131}},
      {"punctuation keys",
       "\x1b;\x1b'\x1b`\x1b\\\x1b,\x1b.\x1b/\x1b]",
       {X + 39, X + 40, X + 41, X + 43, X + 51, X + 52, X + 53, X + 27}},
      {"Alt-[ and Alt-Shift-O when no sequence follows", "\x1b[\xFE\x1bO", {X + 26, X + 24}},
      {"the key after an Alt key is a key of its own", "\x1bxx\x1b[A", {X + 45, 'x', X + 72}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(decode_all(c.bytes, ESCAPE_WAIT_MS), c.keys) << c.what;
  // A pause after Esc keeps the two keys apart, as typed.
  EXPECT_EQ(decode_all("\x1b\xFEx", ESCAPE_WAIT_MS), (std::vector<int>{27, 'x'}));
}

TEST(KeyDecoding, TerminalEscAloneWhenNothingFollowsInTime)
{
  // On a terminal a pause after Esc makes it a key of its own; the bytes after it are new keys.
  EXPECT_EQ(decode_all("\x1b\xFE[A", ESCAPE_WAIT_MS), (std::vector<int>{27, '[', 'A'}));
  // A pause inside a sequence swallows what came so far as one unknown key.
  EXPECT_EQ(decode_all("\x1b[1\xFE"
                       "b",
                       ESCAPE_WAIT_MS),
            (std::vector<int>{27, 'b'}));
  // A pipe has no pauses: the same bytes make one arrow key.
  EXPECT_EQ(decode_all("\x1b\xFE[A", -1), (std::vector<int>{X + 72}));
}

// The edges of what the decoder takes as one key.
TEST(KeyDecoding, KeysAtTheLimitsOfTheirForms)
{
  const std::string params_31(31, ';');
  const std::string params_32(32, ';');
  const DecodeCase cases[] = {
      // The printable range ends at '~': Alt with it is one key, Esc then DEL is two.
      {"Alt-~ and Esc then DEL", "\x1b~\x1b\x7F", {X + 41, 27, 8}},
      // A number of any length is an unknown key, also one that would wrap round to F1's 11.
      {"numbers beyond every key", "\x1b[123456~x\x1b[4294967307~y", {27, 'x', 27, 'y'}},
      // 32 bytes after "Esc [" make a sequence; a 33rd is a key of its own.
      {"a final byte as the 32nd byte", "\x1b[" + params_31 + "A", {X + 72}},
      {"a final byte as the 33rd byte", "\x1b[" + params_32 + "A", {27, 'A'}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decode_all(c.bytes, ESCAPE_WAIT_MS), c.keys) << c.what;
    EXPECT_EQ(decode_all(c.bytes, -1), c.keys) << c.what << ", on a pipe";
  }
}

// getch over a pipe: an extended key is 0 then its code; after the end every wait gives 13.
TEST(KeyDecoding, GetchOverAPipe)
{
  const std::string dir = make_temp_dir();
  const std::string input = dir + "/keys";
  FILE* f = std::fopen(input.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("a\x1b[24~\xD0\xAF\x03", f);
  std::fclose(f);
  RunOptions options;
  options.stdin_path = input;
  options.args = {"7"};
  const RunResult run = run_program(key_probe_path(), options);
  remove_tree(dir);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out, "ready\n97\n0\n134\n159\n3\n13\n13\n");
}

}  // namespace

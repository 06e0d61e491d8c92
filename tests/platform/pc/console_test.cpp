// Console output: CP866 texts leave the program as UTF-8 after formatting.
#include "platform/pc/console.h"
#include "platform/hardware/cp866.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

// Runs output code with standard output sent to a temporary file and returns what it wrote.
template <typename Write>
std::string captured_stdout(Write write)
{
  std::fflush(stdout);
  FILE* sink = std::tmpfile();
  const int saved = dup(1);
  dup2(fileno(sink), 1);
  write();
  std::fflush(stdout);
  dup2(saved, 1);
  close(saved);
  std::string text;
  std::rewind(sink);
  for (int c = std::fgetc(sink); c != EOF; c = std::fgetc(sink))
    text += static_cast<char>(c);
  std::fclose(sink);
  return text;
}

TEST(ConsoleOutput, ConvertsCp866ToUtf8AfterFormatting)
{
  static constexpr auto word = cp866("Вар");
  // The width counts CP866 bytes: three letters and three blanks.
  EXPECT_EQ(captured_stdout([] { cprintf("[%-6s] %d\n", word.bytes, 27); }), "[Вар   ] 27\n");
  // Letters of both halves, box drawing (three UTF-8 bytes), the no-break space at 0xFF.
  EXPECT_EQ(captured_stdout([] { cputs("\x80\xAF\xE0\xEF\xF0\xF1\xB3\xC5\xFF!"); }), "АпряЁё│┼\u00A0!");
  EXPECT_EQ(captured_stdout([] { cputs("plain ASCII\ttext\n"); }), "plain ASCII\ttext\n");
}

TEST(ConsoleOutput, LongFormattedTextIsNotTruncated)
{
  const std::string long_text(5000, '\x8B');  // Л, two bytes each in UTF-8
  std::string expected;
  for (int i = 0; i < 5000; ++i)
    expected += "Л";
  std::string written;
  int length = 0;
  written = captured_stdout([&] { length = cprintf("%s|%d", long_text.c_str(), 7); });
  EXPECT_EQ(written, expected + "|7");
  EXPECT_EQ(length, 5002);  // the CP866 length, as printf counts
}

TEST(ConsoleOutput, ClearScreenWritesNothingWhenNotATerminal)
{
  EXPECT_EQ(captured_stdout([] { clrscr(); }), "");
}

// The kept text screen follows the output as a terminal shows it: a line feed returns the
// carriage, tabs stop every 8 columns, a full row wraps at its next character, the screen
// scrolls past its last row, and clearing empties it.
TEST(TextScreen, KeepsWhatTheTerminalShows)
{
  const auto row = [](int r) {
    std::string text(text_screen.cells[r], SCREEN_TEXT_COLUMNS);
    return text.substr(0, text.find('\0'));
  };
  captured_stdout([] {
    clrscr();
    cputs("ab\tc\rX\n");
  });
  EXPECT_EQ(row(0), "Xb");  // the tab passes over cells 2-7 without writing them
  EXPECT_EQ(text_screen.cells[0][8], 'c');
  EXPECT_EQ(text_screen.row, 1);
  EXPECT_EQ(text_screen.column, 0);

  captured_stdout([] {
    clrscr();
    cputs(std::string(SCREEN_TEXT_COLUMNS, 'w').c_str());
  });
  EXPECT_EQ(text_screen.row, 0) << "a full row wraps only at its next character";
  captured_stdout([] { cputs("n"); });
  EXPECT_EQ(row(1), "n");

  captured_stdout([] {
    clrscr();
    for (int i = 0; i < SCREEN_TEXT_ROWS + 2; ++i)
      cprintf("line %d\n", i);
  });
  EXPECT_EQ(row(0), "line 3");
  EXPECT_EQ(row(SCREEN_TEXT_ROWS - 2), "line 26");
  EXPECT_EQ(row(SCREEN_TEXT_ROWS - 1), "");
  EXPECT_EQ(text_screen.row, SCREEN_TEXT_ROWS - 1);

  captured_stdout([] { clrscr(); });
  EXPECT_EQ(row(0), "");
  EXPECT_EQ(text_screen.row, 0);
}

}  // namespace

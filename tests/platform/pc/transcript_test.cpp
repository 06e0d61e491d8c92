// The transcript keeps each screen's text apart and drops the terminal's control sequences,
// also when one arrives cut over two writes; text beyond its room is flagged, not kept.
#include "platform/pc/transcript.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string screen(int k)
{
  size_t length = 0;
  const char* text = transcript_screen(k, &length);
  return std::string(text, length);
}

TEST(Transcript, ScreensApartControlSequencesDropped)
{
  transcript = Transcript{};
  transcript_add("\nfirst ", 7);
  transcript_add("report\n", 7);
  transcript_key_wait(1);
  transcript_add("\x1b[H\x1b[", 5);  // the clearing of the screen, cut in two
  transcript_add("2Jtable\n", 8);
  transcript_key_wait(2);
  transcript_key_wait(3);
  EXPECT_EQ(screen(0), "\nfirst report\n");
  EXPECT_EQ(screen(1), "table\n");
  EXPECT_EQ(screen(2), "");
  EXPECT_EQ(screen(5), "") << "a screen not reached";
  EXPECT_EQ(transcript.overflowed, 0);

  transcript = Transcript{};
  const std::string line(1000, 'x');
  for (size_t written = 0; written <= TRANSCRIPT_BYTES_MAX; written += line.size())
    transcript_add(line.data(), line.size());
  EXPECT_EQ(transcript.overflowed, 1);
  EXPECT_EQ(screen(0).size(), TRANSCRIPT_BYTES_MAX);
  transcript = Transcript{};
}

}  // namespace

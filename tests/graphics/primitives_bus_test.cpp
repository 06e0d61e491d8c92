// The primitives' traffic on the bus: which controller registers they program, in which
// order and how often, and which display bytes they read and write.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "frame.h"
#include "graphics/graph.h"
#include "graphics/primitives.h"
#include "platform/hardware/video.h"

namespace {

// The log as words: "BM=78" a controller register written (SR, ESR, FS, BM for indices
// 0, 1, 3, 8), "R0051" a display byte read, "W0051" an EGA byte written (the processor's value
// plays no part), "W0051=07" a Hercules byte written with its value.
std::string bus_words(const std::vector<BusEvent>& events, uint32_t count)
{
  std::string out;
  char word[16];
  int pending_index = -1;
  for (uint32_t i = 0; i < count && i < events.size(); ++i) {
    const BusEvent& e = events[i];
    word[0] = 0;
    if (e.op == BusOp::port_out && e.address == GC_INDEX_PORT) {
      pending_index = e.value;
      continue;
    }
    if (e.op == BusOp::port_out && e.address == GC_DATA_PORT) {
      const char* name = pending_index == 0   ? "SR"
                         : pending_index == 1 ? "ESR"
                         : pending_index == 3 ? "FS"
                         : pending_index == 8 ? "BM"
                                              : "GC?";
      std::snprintf(word, sizeof word, "%s=%02X", name, e.value);
    } else if (e.op == BusOp::port_out) {
      std::snprintf(word, sizeof word, "P%04X=%02X", e.address, e.value);
    } else if (e.op == BusOp::mem_read) {
      std::snprintf(word, sizeof word, "R%04X", e.address);
    } else if (e.segment == HERC_SEGMENT) {
      std::snprintf(word, sizeof word, "W%04X=%02X", e.address, e.value);
    } else {
      std::snprintf(word, sizeof word, "W%04X", e.address);
    }
    if (!out.empty())
      out += ' ';
    out += word;
  }
  return out;
}

std::string traffic_of(const std::function<void()>& draw)
{
  std::vector<BusEvent> events(256);
  BusLog log{events.data(), static_cast<uint32_t>(events.size()), 0};
  video.bus_log = &log;
  draw();
  video.bus_log = nullptr;
  EXPECT_LE(log.count, log.capacity);
  return bus_words(events, log.count);
}

const std::string BEGIN = "SR=09 ESR=0F FS=00 ";  // colour 9, all planes from Set/Reset, replace
const std::string END = " SR=00 ESR=00 BM=FF";    // the controller at rest again

struct Case {
  std::string name;
  bool hercules;
  std::function<void()> draw;
  std::string traffic;
};

TEST(BusProtocol, EachPrimitiveProgramsOnceAndMasksEachByte)
{
  const int8_t zero[2] = {0, 0};
  const int8_t rows[2] = {0, -3};  // the second row lies above the screen
  const uint8_t wedge[2] = {0xE0, 0xFF};
  const std::vector<Case> cases = {
      {"hspan within one byte", false, [] { hspan(9, 12, 0); }, BEGIN + "BM=78 R0001 W0001" + END},
      {"hspan over three bytes", false, [] { hspan(5, 20, 3); },
       BEGIN + "BM=07 R00F0 W00F0 BM=FF R00F1 W00F1 BM=F8 R00F2 W00F2" + END},
      {"hspan with no inner byte", false, [] { hspan(7, 8, 0); }, BEGIN + "BM=01 R0000 W0000 BM=80 R0001 W0001" + END},
      {"hspan with three inner bytes", false, [] { hspan(7, 32, 0); },
       BEGIN +
           "BM=01 R0000 W0000 BM=FF R0001 W0001 BM=FF R0002 W0002 BM=FF R0003 W0003 "
           "BM=80 R0004 W0004" +
           END},
      {"hspan reversed", false, [] { hspan(12, 9, 0); }, ""},
      {"hspan below the window", false, [] { hspan(0, 9, 350); }, ""},
      {"vspan", false, [] { vspan(3, 0, 2); }, BEGIN + "BM=10 R0000 W0000 R0050 W0050 R00A0 W00A0" + END},
      {"vspan with nothing left", false, [] { vspan(3, 5, 4); }, BEGIN + "BM=10" + END},
      {"vspan right of the window", false, [] { vspan(640, 0, 9); }, ""},
      {"put_dot reads before programming", false, [] { put_dot(10, 1); }, "R0051 " + BEGIN + "BM=20 R0051 W0051" + END},
      {"put_dot outside", false, [] { put_dot(-1, 1); }, ""},
      {"stamp_pattern", false, [&] { stamp_pattern(6, 2, zero, rows, wedge, 2); },
       BEGIN + "BM=03 R00A0 W00A0 BM=80 R00A1 W00A1" + END},
      {"stamp_pattern of no rows", false, [&] { stamp_pattern(6, 2, zero, rows, wedge, 0); },
       BEGIN.substr(0, BEGIN.size() - 1) + END},
      // Hercules: no port is touched; edge bytes are read and changed, inner bytes stored.
      {"Hercules hspan", true, [] { hspan(5, 28, 1); }, "R2000 W2000=87 W2001=FF W2002=FF R2003 W2003=F9"},
      {"Hercules vspan", true, [] { vspan(3, 3, 4); }, "R6000 W6000=10 R005A W005A=10"},
      {"Hercules put_dot", true, [] { put_dot(9, 2); }, "R4001 W4001=40"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    use_adapter(c.hercules);
    if (c.hercules) {
      // Set bits that are about to be written, so that a set without a read would show.
      video.herc_memory[0x2000] = 0x80;
      video.herc_memory[0x2003] = 0x01;
    }
    graph_state.device_color = c.hercules ? 1 : 9;
    EXPECT_EQ(traffic_of(c.draw), c.traffic);
  }
}

}  // namespace

// The allocation-failure sweep: the whole headless run once for every request it makes of
// the far heap, with exactly that request failing (LSQLAB_HEAP_FAIL_AT=N). Every run must
// end with exit code 5, the complete shortage report naming the size of the failed request,
// the banner after the output made so far, and no picture other than complete pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/hardware/cp866.h"
#include "process.h"

namespace {

constexpr uint32_t HEAP_LIMIT = 1000000;  // large enough never to refuse; makes the free figure exact
constexpr int MAX_RUNS = 200;             // a run that never ends normally stops the sweep here

constexpr auto attempt_text = cp866("Была сделана попытка заказать блок памяти размером в");
constexpr auto largest_free_text = cp866("максимальный же свободный блок имел размер в");
constexpr auto apology_text = cp866("Извините, но работу программы пришлось прервать");
constexpr auto byte_word = cp866(" байт");
const std::string banner_utf8 = "\nНЕХВАТКА ОПЕРАТИВНОЙ ПАМЯТИ...  См. файл SORRY.INF\n";

std::string ending_of(uint32_t number)
{
  static constexpr auto a = cp866("а");
  static constexpr auto ov = cp866("ов");
  switch (number % 10) {
    case 1: return "";
    case 2:
    case 3:
    case 4: return a.bytes;
    default: return ov.bytes;
  }
}

// sorry.inf of a failed request: the failed format, CR LF line ends.
std::string expected_report(uint32_t size, uint32_t free)
{
  return "     " + std::string(attempt_text.bytes) + " " + std::to_string(size) + byte_word.bytes + ending_of(size) +
         ";\r\n" + largest_free_text.bytes + " " + std::to_string(free) + byte_word.bytes + ending_of(free) + ".\r\n" +
         "     " + apology_text.bytes + ".\r\n\r\n";
}

// One request of the run, with the bytes in use when it is made and the pages already shown.
struct Request {
  uint32_t size;
  uint32_t in_use;
  int pages_shown;
};

// The requests of the whole run in their order, from the program's documented allocations:
// the two scratch blocks, the fit's five arrays (freed after the fit), the two series, the
// text row buffers, and per page the Y and then the X tick-label copies, each set freed
// before the next is made.
std::vector<Request> run_requests(bool hercules)
{
  struct Group {
    std::vector<uint32_t> sizes;
    bool kept;
    int page;
  };
  const std::vector<uint32_t> x_labels = {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 5};  // "0.0" ... "10.0"
  const std::vector<Group> groups = {
      {{364, 364}, true, 0},
      {{176, 176, 16, 176, 88}, false, 0},  // A, U, w, V (m·n), work (m)
      {{1288, 1288}, true, 0},              // G and F, 161 doubles each
      {hercules ? std::vector<uint32_t>{1980} : std::vector<uint32_t>{1760, 7040}, true, 0},
      {std::vector<uint32_t>(8, 5), false, 0},  // page 1: "0.16" ... "0.30"
      {x_labels, false, 0},
      {std::vector<uint32_t>(9, 5), false, 1},  // page 2: "0.14" ... "0.30"
      {x_labels, false, 1},
  };
  std::vector<Request> requests;
  uint32_t kept = 0;
  for (const Group& group : groups) {
    uint32_t in_use = kept;
    for (const uint32_t size : group.sizes) {
      requests.push_back({size, in_use, group.page});
      in_use += size;
    }
    if (group.kept)
      kept = in_use;
  }
  return requests;
}

bool is_complete_png(const std::string& bytes)
{
  static const std::string signature = "\x89PNG\r\n\x1a\n";
  static const std::string iend = std::string("\0\0\0\0IEND\xae\x42\x60\x82", 12);
  return bytes.size() > signature.size() + iend.size() && bytes.compare(0, 8, signature) == 0 &&
         bytes.compare(bytes.size() - iend.size(), iend.size(), iend) == 0;
}

class AllocationFailureSweep : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override { dir_ = make_temp_dir(); }
  void TearDown() override { remove_tree(dir_); }

  bool hercules() const { return std::string(GetParam()) == "hercules"; }

  // A fresh headless run in the work directory, the N-th request failing when N > 0.
  RunResult run(int fail_at, bool limited = true)
  {
    for (const auto& name : entries(dir_))
      std::filesystem::remove(dir_ + "/" + name);
    RunOptions options;
    options.work_dir = dir_;
    options.env = {{"LSQLAB_SCREEN", "png"}, {"LSQLAB_ADAPTER", GetParam()}, {"LSQLAB_PNG_DIR", "."}};
    if (limited)
      options.env.push_back({"LSQLAB_HEAP_LIMIT", std::to_string(HEAP_LIMIT)});
    if (fail_at > 0)
      options.env.push_back({"LSQLAB_HEAP_FAIL_AT", std::to_string(fail_at)});
    options.unset_env = {"DISPLAY", "WAYLAND_DISPLAY"};
    return run_lsqlab(options);
  }

  std::string dir_;
};

TEST_P(AllocationFailureSweep, EveryRequestFailsCleanly)
{
  const RunResult normal = run(0);
  ASSERT_EQ(normal.exit_code, 0) << normal.err;
  const std::vector<Request> requests = run_requests(hercules());

  int n = 1;
  for (; n <= MAX_RUNS; ++n) {
    const RunResult result = run(n);
    if (result.exit_code == 0)
      break;
    SCOPED_TRACE("request " + std::to_string(n));
    ASSERT_EQ(result.signal, 0) << result.err;
    ASSERT_EQ(result.exit_code, 5) << result.err;
    ASSERT_LE(n, static_cast<int>(requests.size())) << "more requests than the run documents";
    const Request& request = requests[n - 1];

    EXPECT_EQ(read_file(dir_ + "/sorry.inf"), expected_report(request.size, HEAP_LIMIT - request.in_use));
    ASSERT_GE(result.out.size(), banner_utf8.size());
    const size_t before_banner = result.out.size() - banner_utf8.size();
    EXPECT_EQ(result.out.substr(before_banner), banner_utf8);
    EXPECT_EQ(normal.out.compare(0, before_banner, result.out, 0, before_banner), 0)
        << "the output before the banner is not the normal run's";

    std::vector<std::string> expected_files = {"sorry.inf"};
    if (request.pages_shown > 0)
      expected_files.insert(expected_files.begin(), "lsqlab-page1.png");
    EXPECT_EQ(entries(dir_), expected_files);
    for (const auto& name : entries(dir_)) {
      if (name != "sorry.inf") {
        EXPECT_TRUE(is_complete_png(read_file(dir_ + "/" + name))) << name;
      }
    }
  }
  EXPECT_EQ(n - 1, static_cast<int>(requests.size())) << "requests counted before the run ends normally";
}

// Without a limit the free figure is the system's; the report keeps its format.
TEST_P(AllocationFailureSweep, FreeFigureOfTheSystemHeap)
{
  const size_t last_request = run_requests(hercules()).size();
  for (const size_t n : {size_t{1}, last_request}) {
    SCOPED_TRACE("request " + std::to_string(n));
    const RunResult result = run(static_cast<int>(n), false);
    ASSERT_EQ(result.exit_code, 5) << result.err;
    const std::string report = read_file(dir_ + "/sorry.inf");
    const std::string prefix = std::string(largest_free_text.bytes) + " ";
    const size_t line2 = report.find("\r\n") + 2;
    ASSERT_EQ(report.compare(line2, prefix.size(), prefix), 0) << report;
    const size_t digits = line2 + prefix.size();
    const size_t digits_end = report.find(' ', digits);
    ASSERT_NE(digits_end, std::string::npos);
    const uint32_t free = static_cast<uint32_t>(std::stoul(report.substr(digits, digits_end - digits)));
    EXPECT_GT(free, 0u);
    EXPECT_EQ(report, expected_report(run_requests(hercules())[n - 1].size, free));
  }
}

INSTANTIATE_TEST_SUITE_P(Adapters, AllocationFailureSweep, ::testing::Values("ega", "hercules"),
                         [](const ::testing::TestParamInfo<const char*>& adapter) {
                           return std::string(adapter.param);
                         });

}  // namespace

// Guarded allocation and the shortage report. Each shortage ends its process, so the cases
// run in death-test children working in a temporary directory; the parent reads sorry.inf.
#include "runtime/alloc.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>

#include "platform/hardware/cp866.h"
#include "platform/pc/farheap.h"
#include "process.h"
#include "runtime/termination.h"

namespace {

// The banner as it reaches a UTF-8 console, as a regular expression.
const char* const banner_pattern = "\nНЕХВАТКА ОПЕРАТИВНОЙ ПАМЯТИ\\.\\.\\.  См\\. файл SORRY\\.INF\n$";

// A CP866 text as a std::string.
std::string cp(const char* text) { return text; }

// The report lines in CP866 with DOS line ends.
std::string failed_report(const char* size_words, const char* free_words)
{
  // The cp866 text is turned into a std::string first, so that + joins strings; size_words and
  // free_words must already be CP866 and carry their own word ending, as in "532 байта".
  return cp(cp866("     Была сделана попытка заказать блок памяти размером в ")) + size_words + ";\r\n" +
         cp(cp866("максимальный же свободный блок имел размер в ")) + free_words + ".\r\n" +
         cp(cp866("     Извините, но работу программы пришлось прервать.\r\n\r\n"));
}

struct TempDir {
  std::string path = make_temp_dir();
  // Death-test children end by exiting, which does not unwind the stack, so this runs in the
  // parent alone, after it has read what the child left there.
  ~TempDir() { remove_tree(path); }
  std::string file(const char* name) const { return path + "/" + name; }
};

// Called only inside death-test children, so a limit ends with its case and the parent's heap
// keeps its own.
void limit_heap(uint32_t bytes) { farheap_set_limits({1, bytes, 0}); }

uint32_t requests_seen = 0;
// Installed as exit_hook, this runs during termination and writes to standard error, where the
// death test's pattern can check how many requests were made since requests_seen was set.
void print_request_delta() { std::fprintf(stderr, "heap requests %u", farheap_request_count() - requests_seen); }

// The teens get no special treatment: 11 % 10 is 1, so it takes the empty ending just as 1 does,
// and 12 takes the ending of 2.
TEST(ByteEndings, OnlyTheLastDigitDecides)
{
  const struct {
    uint32_t number;
    std::string ending;
  } cases[] = {
      {1, ""},
      {11, ""},
      {3, cp(cp866("а"))},
      {14, cp(cp866("а"))},
      {12, cp(cp866("а"))},
      {20, cp(cp866("ов"))},
      {65529, cp(cp866("ов"))},
      {5, cp(cp866("ов"))},
  };
  for (const auto& c : cases)
    EXPECT_EQ(byte_endings[c.number % 10], c.ending) << c.number;
}

TEST(GuardedAlloc, ScratchBlocksOnceAndTheLimitOfOneRequest)
{
  const TempDir dir;
  // The first call makes 3 heap requests, two scratch blocks and its own; the second makes 1.
  // MAX_REQUEST + 1 is turned down before the heap is asked, so the hook prints 0.
  EXPECT_EXIT(
      {
        if (chdir(dir.path.c_str()) != 0)
          std::abort();
        std::freopen("/dev/null", "w", stdout);  // the banner is not what this case checks
        const uint32_t start = farheap_request_count();
        void* largest = guarded_alloc(MAX_REQUEST);  // the scratch blocks, then 65528 itself
        const uint32_t first = farheap_request_count() - start;
        void* small = guarded_alloc(10);
        const uint32_t second = farheap_request_count() - start - first;
        std::fprintf(stderr, "%u %u %d %d %d ", first, second, alloc_state.scratch_pending,
                     largest != nullptr && small != nullptr,
                     alloc_state.shortage_text_buf != nullptr && alloc_state.row_image_buf != nullptr);
        requests_seen = farheap_request_count();
        termination_state.exit_hook = print_request_delta;
        guarded_alloc(MAX_REQUEST + 1);
      },
      testing::ExitedWithCode(5), "^3 1 0 1 1 heap requests 0$");
}

// 65529 is one over the limit, so the heap sees just the 2 scratch requests. The pattern also
// fixes the order: the hook's output comes before the banner.
TEST(GuardedAlloc, RefusedRequestReport)
{
  const TempDir dir;
  EXPECT_EXIT(
      {
        if (chdir(dir.path.c_str()) != 0)
          std::abort();
        dup2(2, 1);
        requests_seen = farheap_request_count();
        termination_state.exit_hook = print_request_delta;
        guarded_alloc(65529);  // the first request: the scratch blocks are still taken
      },
      testing::ExitedWithCode(5), std::string("^heap requests 2") + banner_pattern);
  // A refused request has a second line of its own, naming no largest free block, so failed_report
  // does not fit here.
  EXPECT_EQ(read_file(dir.file("sorry.inf")),
            cp(cp866("     Была сделана попытка заказать блок памяти размером в 65529 байтов;\r\n"
                     "увы, связный блок такого размера выделен быть не может.\r\n"
                     "     Извините, но работу программы пришлось прервать.\r\n\r\n")));
}

TEST(GuardedAlloc, FailedRequestReportReplacesAnEarlierOne)
{
  const TempDir dir;
  // The old text, at 500 bytes, is longer than the new report, so a file overwritten without being
  // cut would still end in x's.
  if (std::FILE* old = std::fopen(dir.file("sorry.inf").c_str(), "w")) {
    std::fputs(std::string(500, 'x').c_str(), old);
    std::fclose(old);
  }
  // 60000 is within the request limit, so the heap itself must fail it. The two scratch blocks
  // take 364 bytes each: 1260 - 728 = 532.
  EXPECT_EXIT(
      {
        if (chdir(dir.path.c_str()) != 0)
          std::abort();
        dup2(2, 1);
        limit_heap(1260);  // the scratch blocks leave 532 bytes
        guarded_alloc(60000);
      },
      testing::ExitedWithCode(5), banner_pattern);
  EXPECT_EQ(read_file(dir.file("sorry.inf")), failed_report(cp866("60000 байтов"), cp866("532 байта")));
}

// The report names the scratch block's 364 bytes, not the 8 asked for. With a limit of 300 neither
// scratch block exists, so the report has to come out without them; with 500 the first fits and
// leaves 500 - 364 = 136.
TEST(GuardedAlloc, RefusedScratchBlockIsReportedLikeAnyShortage)
{
  const struct {
    uint32_t limit;
    std::string report;
  } cases[] = {
      {300, failed_report(cp866("364 байта"), cp866("300 байтов"))},  // the first block
      {500, failed_report(cp866("364 байта"), cp866("136 байтов"))},  // the second block
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limit);
    // A fresh directory for each case keeps the first report from passing as the second.
    const TempDir dir;
    EXPECT_EXIT(
        {
          if (chdir(dir.path.c_str()) != 0)
            std::abort();
          dup2(2, 1);
          limit_heap(c.limit);
          guarded_alloc(8);
        },
        testing::ExitedWithCode(5), banner_pattern);
    EXPECT_EQ(read_file(dir.file("sorry.inf")), c.report);
  }
}

TEST(GuardedAlloc, ReportThatCannotBeWrittenLeavesNoFileAndSaysWhy)
{
  // /proc refuses new files even to root; a directory named sorry.inf cannot be replaced.
  const TempDir dir;
  ASSERT_EQ(mkdir(dir.file("sorry.inf").c_str(), 0755), 0);
  // Drops the final $ so that the error line can follow the banner in the same pattern.
  const std::string banner = std::string(banner_pattern, std::strlen(banner_pattern) - 1);
  const struct {
    std::string where;
    std::string reason;
  } cases[] = {{"/proc", "No such file or directory"}, {dir.path, "Is a directory"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    EXPECT_EXIT(
        {
          if (chdir(c.where.c_str()) != 0)
            std::abort();
          dup2(2, 1);
          guarded_alloc(70000);
        },
        testing::ExitedWithCode(5), banner + "lsqlab: cannot write sorry\\.inf: " + c.reason + "\n$");
  }
  // The directory in the report's place must survive as the sole entry.
  struct stat info {};
  ASSERT_EQ(stat(dir.file("sorry.inf").c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), {}), 1) << "a temporary file is left";
}

TEST(GuardedAlloc, ReportCutShortLeavesNoFileNotAnEarlierOne)
{
  // A file size limit below the report's length makes its write fail halfway; an earlier
  // run's report must not stay behind as if it were this run's.
  const TempDir dir;
  if (std::FILE* old = std::fopen(dir.file("sorry.inf").c_str(), "w")) {
    std::fputs("an earlier report", old);
    std::fclose(old);
  }
  // SIGXFSZ would kill the child at the 64-byte limit; ignored, it lets the write fail with an
  // error, and the run still reaches exit code 5. The empty pattern accepts whatever is printed.
  EXPECT_EXIT(
      {
        if (chdir(dir.path.c_str()) != 0)
          std::abort();
        std::freopen("/dev/null", "w", stdout);
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit small_files{};
        small_files.rlim_cur = 64;
        small_files.rlim_max = 64;
        setrlimit(RLIMIT_FSIZE, &small_files);
        guarded_alloc(70000);
      },
      testing::ExitedWithCode(5), "");
  EXPECT_TRUE(std::filesystem::is_empty(dir.path)) << "the earlier report or a temporary file is left";
}

TEST(DupString, GuardedCopyWithItsTerminator)
{
  const char text[] = "tick 0.25";
  char* copy = dup_string(text);
  EXPECT_NE(copy, text);
  // sizeof counts the terminator too, so 10 bytes are compared for 9 characters.
  EXPECT_EQ(std::memcmp(copy, text, sizeof text), 0);
  // This case runs in the test process itself, so the copy is given back to the far heap here.
  farfree(copy);
}

}  // namespace

// The run's HTML document from a transcript and captured pages set up by hand: text with
// HTML's special characters goes out as references; a run without its reports or pages makes
// none; the C heap failing at each of its uses ends the run with code 3 and one line, no file.
#include "app/run_report.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host/c_heap.h"
#include "platform/host/settings.h"
#include "platform/pc/transcript.h"
#include "platform/picture/page_capture.h"
#include "runtime/termination.h"
#include "temp_root.h"

namespace {

// Two screens of text in the transcript and, when with_pages, two captured pages of a few bytes.
void set_up_run(const std::string& first, const std::string& second, bool with_pages)
{
  transcript = Transcript{};
  transcript_add(first.data(), first.size());
  transcript_key_wait(1);
  transcript_add(second.data(), second.size());
  transcript_key_wait(2);
  for (CapturedPage& page : page_capture.pages) {
    std::free(page.png);
    page = CapturedPage{};
    if (with_pages) {
      page.png = static_cast<uint8_t*>(std::malloc(3));
      std::memcpy(page.png, "PNG", 3);
      page.length = 3;
    }
  }
}

void tear_down_run() { set_up_run("", "", false); }

TEST(RunReportHtml, EscapesTheReportsText)
{
  set_up_run("\n a<b> & \"c\" \xD0\x96\n", "x < 1 && y > 2\n", true);
  size_t length = 0;
  const char* html = run_report_html("2026-01-02", &length);
  ASSERT_NE(html, nullptr) << std::strerror(errno);
  const std::string text(html, length);
  EXPECT_NE(text.find("<pre lang=\"ru\">\n\n a&lt;b&gt; &amp; &quot;c&quot; \xD0\x96\n</pre>"), std::string::npos)
      << text;
  EXPECT_NE(text.find("<pre lang=\"ru\">\nx &lt; 1 &amp;&amp; y &gt; 2\n</pre>"), std::string::npos) << text;
  EXPECT_NE(text.find("src=\"data:image/png;base64,UE5H\""), std::string::npos) << "the page's bytes as base64";
  EXPECT_NE(text.find("<time datetime=\"2026-01-02\">2026-01-02</time>"), std::string::npos);
  tear_down_run();
}

// A report cut short in the transcript, a page that could not be captured or one never
// captured: no document, and errno says which.
TEST(RunReportHtml, NoDocumentFromAnIncompleteRun)
{
  const struct {
    const char* what;
    bool overflowed, capture_failed, with_pages;
    int error;
  } cases[] = {
      {"transcript overflowed", true, false, true, EFBIG},
      {"capture failed", false, true, true, ENOMEM},
      {"no pages", false, false, false, ENODATA},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    set_up_run("fit\n", "table\n", c.with_pages);
    transcript.overflowed = c.overflowed ? 1 : 0;
    page_capture.error = c.capture_failed ? ENOMEM : 0;
    size_t length = 0;
    errno = 0;
    EXPECT_EQ(run_report_html("2026-01-02", &length), nullptr);
    EXPECT_EQ(errno, c.error);
    page_capture.error = 0;
    tear_down_run();
  }
}

// Each use of the C heap failing on its own: the encoder's buffer at the first capture, a
// captured page's copy, the growing document. The run ends as a lost output would, and the
// child finds its folder empty before it ends (99 if not).
TEST(RunReportMemory, EachFailurePointEndsWithCode3AndOneLineLeavingNoFile)
{
  // Each case in a process of its own from the start: the encoder's buffer not yet taken.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const CHeapUse use : {CHeapUse::page_picture, CHeapUse::page_copy, CHeapUse::report_document}) {
    SCOPED_TRACE(static_cast<int>(use));
    const std::string dir = make_temp_dir();
    const std::string path = dir + "/run.html";
    EXPECT_EXIT(
        {
          set_up_run("fit\n", "table\n", false);
          page_capture_configure(path.c_str(), 0, PageForm::print);
          c_heap_faults.failing = use;
          capture_page(0, 1);
          capture_page(0, 2);
          write_run_report();
          if (!entries(dir).empty())
            std::exit(99);
          terminate(0);
        },
        testing::ExitedWithCode(3),
        std::string("^lsqlab: cannot write [^\n]*/run\\.html: ") + std::strerror(ENOMEM) + "\n$");
    remove_tree(dir);
  }
}

// The same run with no failure point writes its document: the failures above are the points'.
TEST(RunReportMemory, WithoutAFailurePointTheDocumentIsWritten)
{
  const std::string dir = make_temp_dir();
  const std::string path = dir + "/run.html";
  set_up_run("fit\n", "table\n", false);
  page_capture_configure(path.c_str(), 0, PageForm::print);
  capture_page(0, 1);
  capture_page(0, 2);
  write_run_report();
  page_capture_configure(nullptr, 0, PageForm::print);
  EXPECT_EQ(entries(dir), std::vector<std::string>{"run.html"});
  EXPECT_EQ(page_capture.error, 0);
  tear_down_run();
  remove_tree(dir);
}

}  // namespace

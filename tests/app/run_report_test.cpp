// The run's HTML document from a transcript and captured pages set up by hand: text with
// HTML's special characters goes out as references, and a run without its pages makes none.
#include "app/run_report.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/pc/transcript.h"
#include "platform/picture/page_capture.h"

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

TEST(RunReportHtml, NoDocumentWithoutThePages)
{
  set_up_run("fit\n", "table\n", false);
  size_t length = 0;
  errno = 0;
  EXPECT_EQ(run_report_html("2026-01-02", &length), nullptr);
  EXPECT_EQ(errno, ENODATA);
  tear_down_run();
}

}  // namespace

// The plot pages as the run's report shows them: each page presented at a page wait encoded
// as a PNG in the report's form and kept in memory until the report is written. The console
// captures beside every present; only a run with a report (LSQLAB_REPORT_HTML, or any run in
// the browser, whose page can save one) keeps the pages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/picture/page_png.h"

constexpr int CAPTURED_PAGES_MAX = 2;  // the plot pages of a run

struct CapturedPage {
  uint8_t* png = nullptr;  // the encoded page (malloc), null until captured
  size_t length = 0;       // its bytes
  int16_t hercules = 0;    // the adapter it was drawn on
};

struct PageCaptureState {
  const char* report_path = nullptr;            // the run's report, null when it has none
  int16_t report_english = 0;                   // 1: the report's own words in English, else Russian
  PageForm form = PageForm::print;              // the form of the pages captured
  CapturedPage pages[CAPTURED_PAGES_MAX] = {};  // by page number − 1
  int error = 0;                                // errno of the first capture that failed, 0 none
};

extern PageCaptureState page_capture;

// The report's form: print, unless the picture form is named.
PageForm report_page_form(std::optional<PageForm> named_form);

// Sets the report the pages are kept for (null: none), its language and the pages' form; by
// the start-up.
void page_capture_configure(const char* report_path, int16_t report_english, PageForm form);

// Captures page 0 as page page_number (from 1) when the run keeps its pages; a page beyond the
// report's two is left out. A failure is kept in page_capture.error for the report.
void capture_page(int16_t hercules, int16_t page_number);

// The plot pages as the run's report shows them: each page presented at a key wait encoded
// as a PNG in the report's form and kept in memory until the report is written. The screen
// captures at every present; only a run with a report (LSQLAB_REPORT_HTML, or any run in the
// browser, whose page can save one) keeps the pages.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/picture/page_png.h"

constexpr int CAPTURED_PAGES_MAX = 2;  // the plot pages of a run

struct CapturedPage {
  uint8_t* png = nullptr;  // the encoded page (malloc), null until captured
  size_t length = 0;       // its bytes
  int16_t hercules = 0;    // the adapter it was drawn on
};

struct PageCaptureState {
  PageForm form = PageForm::print;              // the form of the pages captured
  CapturedPage pages[CAPTURED_PAGES_MAX] = {};  // by page number − 1
  int error = 0;                                // errno of the first capture that failed, 0 none
};

extern PageCaptureState page_capture;

// The report's form: print, unless LSQLAB_PNG_FORM names another.
PageForm report_page_form();

// True when this run keeps its pages for a report.
bool page_capture_wanted();

// Captures page 0 as page page_number (from 1) when the run keeps its pages; a page beyond the
// report's two is left out. A failure is kept in page_capture.error for the report.
void capture_page(int16_t hercules, uint32_t page_number);

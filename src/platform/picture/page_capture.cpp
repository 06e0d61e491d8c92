// Presented pages kept as PNG bytes for the run's report.
#include "platform/picture/page_capture.h"

#include "platform/host/c_heap.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

// Copies each presented page out of the encoder's shared buffer into a slot of its own, once
// configuration has named a report.
PageCaptureState page_capture;

PageForm report_page_form(std::optional<PageForm> named_form) { return named_form.value_or(PageForm::print); }

void page_capture_configure(const char* report_path, int16_t report_english, PageForm form)
{
  // Only the pointer is kept, so the string must outlive the captures.
  page_capture.report_path = report_path;
  page_capture.report_english = report_english;
  page_capture.form = form;
}

void capture_page(int16_t hercules, int16_t page_number)
{
  PageCaptureState& c = page_capture;
  if (!c.report_path || page_number < 1 || page_number > CAPTURED_PAGES_MAX)
    return;
  CapturedPage& page = c.pages[page_number - 1];
  size_t length = 0;
  const uint8_t* png = encode_page_png(hercules, c.form, &length);
  // A failed encoding and a failed allocation both end as null here.
  auto* copy = png ? static_cast<uint8_t*>(c_heap_alloc(CHeapUse::page_copy, length)) : nullptr;
  if (!copy) {
    if (!c.error)
      c.error = ENOMEM;
    return;
  }
  std::memcpy(copy, png, length);
  // Freed only after the new copy exists, so a failed capture keeps the slot's earlier page.
  std::free(page.png);
  page.png = copy;
  page.length = length;
  page.hercules = hercules;
}

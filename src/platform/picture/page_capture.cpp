// Presented pages kept as PNG bytes for the run's report.
#include "platform/picture/page_capture.h"

#include "platform/host/c_heap.h"
#include "platform/host/settings.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

PageCaptureState page_capture;

PageForm report_page_form() { return platform_settings.png_form_named ? platform_settings.png_form : PageForm::print; }

bool page_capture_wanted()
{
#ifdef __EMSCRIPTEN__
  return true;
#else
  return platform_settings.report_html != nullptr;
#endif
}

void capture_page(int16_t hercules, uint32_t page_number)
{
  PageCaptureState& c = page_capture;
  if (!page_capture_wanted() || page_number < 1 || page_number > CAPTURED_PAGES_MAX)
    return;
  CapturedPage& page = c.pages[page_number - 1];
  size_t length = 0;
  c.form = report_page_form();
  const uint8_t* png = encode_page_png(hercules, c.form, &length);
  auto* copy = png ? static_cast<uint8_t*>(c_heap_alloc(CHeapUse::page_copy, length)) : nullptr;
  if (!copy) {
    if (!c.error)
      c.error = ENOMEM;
    return;
  }
  std::memcpy(copy, png, length);
  std::free(page.png);
  page.png = copy;
  page.length = length;
  page.hercules = hercules;
}

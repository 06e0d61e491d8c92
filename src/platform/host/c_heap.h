// The C heap as the run's report and its pages use it, beside the far heap of the DOS
// program: one failure point for each use, so a test can make exactly that request fail and
// see the run end with its code and one line, nothing half written.
#pragma once

#include <cstddef>
#include <cstdint>

// What a C-heap block is for.
enum class CHeapUse : int16_t {
  none,             // no use: no request fails
  page_picture,     // the encoder's output, taken at the first picture
  page_copy,        // a captured page kept for the report
  report_document,  // the report's document as it grows
};

struct CHeapFaults {
  CHeapUse failing = CHeapUse::none;  // every request for this use fails
};

extern CHeapFaults c_heap_faults;

// malloc and realloc for a use: null, the block untouched, when the use is the failing one or
// the heap has no room.
void* c_heap_alloc(CHeapUse use, size_t size);
void* c_heap_realloc(CHeapUse use, void* block, size_t size);

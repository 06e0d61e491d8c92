// C-heap requests with their failure point.
#include "platform/host/c_heap.h"

#include <cstdlib>

CHeapFaults c_heap_faults;

void* c_heap_alloc(CHeapUse use, size_t size) { return use == c_heap_faults.failing ? nullptr : std::malloc(size); }

void* c_heap_realloc(CHeapUse use, void* block, size_t size)
{
  // A forced failure skips realloc, so the caller still owns block, and overwriting its only
  // pointer with the null leaks it.
  return use == c_heap_faults.failing ? nullptr : std::realloc(block, size);
}

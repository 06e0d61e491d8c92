// Far-heap stand-in: the DOS far heap, with an optional limit and fault injection.
// LSQLAB_HEAP_LIMIT=N caps the bytes in use at once; LSQLAB_HEAP_FAIL_AT=N makes the N-th
// request fail. Blocks are released with farfree; farcoreleft is the free figure.
#pragma once

#include "platform/host/settings.h"

#include <cstdint>

// A block of at least size bytes, or null when the heap cannot supply it.
void* farmalloc(uint32_t size);
void farfree(void* block);

// Bytes still obtainable: the limit minus what is in use, or the system's available memory
// capped to 32 bits when no limit is set.
uint32_t farcoreleft();

// Sets the limit and the request to fail (by the start-up; none before).
void farheap_set_limits(const HeapLimits& limits);

// Number of requests that reached farmalloc so far (the fault setting counts these).
uint32_t farheap_request_count();

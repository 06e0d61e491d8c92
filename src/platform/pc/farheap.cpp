// The far heap over the C heap: each block carries a 16-byte header with its size, so the
// bytes in use can be counted against LSQLAB_HEAP_LIMIT; LSQLAB_HEAP_FAIL_AT refuses one request.
#include "platform/pc/farheap.h"

#include <sys/sysinfo.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t BLOCK_HEADER_BYTES = 16;  // keeps the caller's part 16-byte aligned

struct FarHeapState {
  HeapLimits limits;           // the limit and the request to fail, none until set
  uint64_t bytes_in_use = 0;   // sum of the sizes of the live blocks (headers not counted)
  uint32_t request_count = 0;  // requests that reached farmalloc so far
};

FarHeapState far_heap;

// What the system can still give: MemAvailable of /proc/meminfo, else sysinfo's free RAM.
uint64_t system_available_bytes()
{
  if (FILE* meminfo = std::fopen("/proc/meminfo", "r")) {
    char line[256];
    unsigned long long kib = 0;
    bool found = false;
    static constexpr char key[] = "MemAvailable:";
    while (!found && std::fgets(line, sizeof line, meminfo)) {
      char* end = nullptr;
      if (std::strncmp(line, key, sizeof key - 1) == 0)
        kib = std::strtoull(line + sizeof key - 1, &end, 10);  // saturates, never overflows
      found = end && end != line + sizeof key - 1;
    }
    std::fclose(meminfo);
    if (found)
      return static_cast<uint64_t>(kib) * 1024;
  }
  struct sysinfo info {};
  if (sysinfo(&info) == 0)
    return static_cast<uint64_t>(info.freeram) * info.mem_unit;
  return 0;
}

}  // namespace

void* farmalloc(uint32_t size)
{
  ++far_heap.request_count;
  if (far_heap.limits.fail_at != 0 && far_heap.request_count == far_heap.limits.fail_at)
    return nullptr;
  if (far_heap.limits.limited && far_heap.bytes_in_use + size > far_heap.limits.limit)
    return nullptr;
  const uint64_t rounded = (static_cast<uint64_t>(size) + BLOCK_HEADER_BYTES - 1) & ~uint64_t{BLOCK_HEADER_BYTES - 1};
  const uint64_t total = BLOCK_HEADER_BYTES + rounded;
  if (total > SIZE_MAX)
    return nullptr;  // more than a 32-bit address space (WebAssembly) can hold
  auto* base = static_cast<unsigned char*>(std::aligned_alloc(BLOCK_HEADER_BYTES, static_cast<std::size_t>(total)));
  if (!base)
    return nullptr;
  *reinterpret_cast<uint32_t*>(base) = size;
  far_heap.bytes_in_use += size;
  return base + BLOCK_HEADER_BYTES;
}

void farfree(void* block)
{
  if (!block)
    return;
  unsigned char* base = static_cast<unsigned char*>(block) - BLOCK_HEADER_BYTES;
  far_heap.bytes_in_use -= *reinterpret_cast<uint32_t*>(base);
  std::free(base);
}

uint32_t farcoreleft()
{
  if (far_heap.limits.limited) {
    const uint64_t limit = far_heap.limits.limit;
    return far_heap.bytes_in_use >= limit ? 0 : static_cast<uint32_t>(limit - far_heap.bytes_in_use);
  }
  const uint64_t available = system_available_bytes();
  return available > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(available);
}

void farheap_set_limits(const HeapLimits& limits) { far_heap.limits = limits; }

uint32_t farheap_request_count() { return far_heap.request_count; }

// The far heap: the limit on bytes in use, the free figure, and the failing request.
#include "platform/pc/farheap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>

namespace {

class FarHeap : public ::testing::Test {
 protected:
  void TearDown() override { farheap_set_limits({}); }
};

TEST_F(FarHeap, LimitCountsBytesInUseAndFreeFigureFollows)
{
  farheap_set_limits({1, 1000, 0});
  EXPECT_EQ(farcoreleft(), 1000u);
  void* a = farmalloc(364);
  void* b = farmalloc(364);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(farcoreleft(), 272u);
  EXPECT_EQ(farmalloc(273), nullptr);  // would exceed the limit by one
  EXPECT_EQ(farcoreleft(), 272u);      // a refused request takes nothing
  void* c = farmalloc(272);            // reaches the limit exactly
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(farcoreleft(), 0u);
  farfree(a);
  EXPECT_EQ(farcoreleft(), 364u);
  farfree(b);
  farfree(c);
  EXPECT_EQ(farcoreleft(), 1000u);
  farfree(nullptr);
}

TEST_F(FarHeap, FailAtRefusesExactlyThatRequest)
{
  const uint32_t before = farheap_request_count();
  farheap_set_limits({0, 0, before + 2});
  void* first = farmalloc(16);
  void* second = farmalloc(16);
  void* third = farmalloc(16);
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(second, nullptr);
  EXPECT_NE(third, nullptr);
  EXPECT_EQ(farheap_request_count(), before + 3);  // the refused one counts too
  farfree(first);
  farfree(third);
}

TEST_F(FarHeap, BlocksAreAlignedUniqueAndUsable)
{
  std::set<void*> seen;
  void* blocks[6];
  const uint32_t sizes[6] = {0, 0, 1, 15, 17, 65528};
  for (int i = 0; i < 6; ++i) {
    blocks[i] = farmalloc(sizes[i]);
    ASSERT_NE(blocks[i], nullptr) << sizes[i];
    EXPECT_EQ(reinterpret_cast<uintptr_t>(blocks[i]) % 16, 0u);
    EXPECT_TRUE(seen.insert(blocks[i]).second);
    for (uint32_t k = 0; k < sizes[i]; ++k)
      static_cast<unsigned char*>(blocks[i])[k] = 0xA5;
  }
  for (void* block : blocks)
    farfree(block);
}

TEST_F(FarHeap, UnlimitedFreeFigureIsTheSystemsAvailableMemory)
{
  EXPECT_GT(farcoreleft(), 1024u * 1024u);  // any machine that runs the tests has a megabyte
}

}  // namespace

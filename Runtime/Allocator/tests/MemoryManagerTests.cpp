#include "Runtime/Allocator/MemoryManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

TEST(MemoryLabels, NamesByValue)
{
    EXPECT_STREQ(GetMemLabelName(kMemDefault), "Default");
    EXPECT_STREQ(GetMemLabelName(kMemTempOverflow), "TempOverflow");
    EXPECT_STREQ(GetMemLabelName(73), "MemLabelSeperator");
    EXPECT_STREQ(GetMemLabelName(74), "DefaultTemp");
    EXPECT_STREQ(GetMemLabelName(146), "PS3RSXBuffersTemp");
    EXPECT_STREQ(GetMemLabelName(147), "Custom");
    EXPECT_EQ(kMemBaseObject, 29);
    EXPECT_EQ(kMemMemoryProfilerStringTemp, 113);
}

TEST(MemoryManagerTest, AllocateAlignedAndRelease)
{
    EXPECT_EQ(AllocateAlignedWithLabel(0, 16, kMemDefault, 0, __FILE__, __LINE__), nullptr);
    void* p = AllocateAlignedWithLabel(100, 64, kMemDefault, 0, __FILE__, __LINE__);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u);
    memset(p, 0xab, 100);
    ReleaseWithLabel(p, kMemDefault);
    ReleaseWithLabel(nullptr, kMemDefault);
}

// Its own program: the counter is process-wide, so the first ID is seen only
// in a process that has made none before.
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/tests/GfxDeviceGLFixture.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

TEST(TextureIDTest, OneCounterFromOneForEveryThread)
{
	GLContextFixture gl;
	ASSERT_TRUE(gl.Create(kEAGLRenderingAPIOpenGLES2));
	// Made while the context is live, and reset below before that context is destroyed.
	std::unique_ptr<GfxDevice> device(CreateGfxDeviceGLES20());
	EXPECT_EQ(1, device->CreateTextureID());
	EXPECT_EQ(2, device->CreateTextureID());
	// Freeing must not put the ID back into use: the next one taken has to be 3, not 2.
	device->FreeTextureID(2);

	const int kThreads = 4, kPerThread = 2000;
	// Sized before the threads start, so each thread appends to its own vector without a lock.
	std::vector<std::vector<int>> taken(kThreads);
	std::vector<std::thread> threads;
	for (int t = 0; t < kThreads; ++t)
		threads.emplace_back([&, t] {
			for (int i = 0; i < kPerThread; ++i)
				taken[t].push_back(device->CreateTextureID());
		});
	for (std::thread& thread : threads)
		thread.join();

	std::vector<int> all;
	for (const std::vector<int>& ids : taken)
	{
		EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end())) << "each thread sees increasing IDs";
		all.insert(all.end(), ids.begin(), ids.end());
	}
	std::sort(all.begin(), all.end());
	ASSERT_EQ(size_t(kThreads * kPerThread), all.size());
	// The threads take 8000 IDs after 1 and 2, so the sorted list runs from 3 to 8002 and the next
	// ID is 8003.
	for (size_t i = 0; i < all.size(); ++i)
		ASSERT_EQ(int(i) + 3, all[i]) << "no ID is lost, repeated or reused";
	EXPECT_EQ(kThreads * kPerThread + 3, device->CreateTextureID());
	device.reset();
	gl.Destroy();
}

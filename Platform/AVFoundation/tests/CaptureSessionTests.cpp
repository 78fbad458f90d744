// Capture sessions over the test-pattern camera, presets, and the host
// camera's YUYV pictures.
#include "Platform/AVFoundation/AVCapture.h"
#include "Platform/AVFoundation/V4L2Source.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace
{
// Notes the thread name, size and first pixel of each picture it is handed. The three lists grow
// together under the mutex, so one index describes the same picture in each of them.
class RecordingDelegate : public AVCaptureVideoDataOutputSampleBufferDelegate
{
public:
	void CaptureOutputDidOutputSampleBuffer(AVCaptureOutput*, CMSampleBuffer* sample, AVCaptureConnection*) override
	{
		// Linux limits thread names to 16 bytes with the terminator.
		char name[16] = {};
		pthread_getname_np(pthread_self(), name, sizeof(name));
		CVPixelBuffer* buffer = CMSampleBufferGetImageBuffer(sample);
		buffer->LockBaseAddress();
		uint32_t first;
		std::memcpy(&first, buffer->GetBaseAddress(), 4);
		buffer->UnlockBaseAddress();
		std::lock_guard<std::mutex> lock(mutex);
		threadNames.push_back(name);
		sizes.push_back({ buffer->GetWidth(), buffer->GetHeight() });
		firstPixels.push_back(first);
		arrived.notify_all();
	}
	// The condition looks at the count, so pictures that came before the call are included. A
	// failed ASSERT leaves just this helper; the calling test carries on.
	void WaitFor(size_t count)
	{
		std::unique_lock<std::mutex> lock(mutex);
		ASSERT_TRUE(arrived.wait_for(lock, std::chrono::seconds(10), [&] { return firstPixels.size() >= count; }));
	}
	size_t Count()
	{
		std::lock_guard<std::mutex> lock(mutex);
		return firstPixels.size();
	}

	std::mutex mutex;
	std::condition_variable arrived;
	std::vector<std::string> threadNames;
	std::vector<std::pair<int, int>> sizes;
	std::vector<uint32_t> firstPixels;
};

TEST(CaptureSession, PresetsAreUsableWhereTheCameraTakesTheirSize)
{
	// The camera takes two sizes only. Low (192x144) and 640x480 match them, whereas Medium
	// (480x360) and 1280x720 do not.
	auto camera = std::make_shared<AVCaptureDevice>("Cam", AVCaptureDevicePositionFront,
		std::make_shared<AVTestPatternSource>(std::vector<std::pair<int, int>>{ { 192, 144 }, { 640, 480 } }));
	AVCaptureSession session;
	EXPECT_FALSE(session.CanSetSessionPreset(AVCaptureSessionPresetLow)) << "no input yet";
	session.AddInput(AVCaptureDeviceInput::DeviceInputWithDevice(camera, nullptr));
	struct Case
	{
		const char* preset;
		bool usable;
	};
	const Case cases[] = {
		{ AVCaptureSessionPresetLow, true }, { AVCaptureSessionPresetMedium, false },
		{ AVCaptureSessionPreset640x480, true }, { AVCaptureSessionPreset1280x720, false },
		{ AVCaptureSessionPresetHigh, true }, { "AVCaptureSessionPresetPhoto", false }, { nullptr, false },
	};
	for (const Case& c : cases)
		EXPECT_EQ(c.usable, session.CanSetSessionPreset(c.preset)) << (c.preset ? c.preset : "null");
	// A missing device gives a null input, and a caller that wants no error text may pass null for
	// it.
	EXPECT_EQ(nullptr, AVCaptureDeviceInput::DeviceInputWithDevice(nullptr, nullptr));
}

TEST(CaptureSession, DeliversMovingBarsOnTheDelegatesQueueUntilItStops)
{
	auto camera = std::make_shared<AVCaptureDevice>("Cam", AVCaptureDevicePositionBack, std::make_shared<AVTestPatternSource>());
	RecordingDelegate delegate;
	auto output = std::make_shared<AVCaptureVideoDataOutput>();
	// One picture every 20 ms, so three arrive well within the time limit of WaitFor.
	output->minFrameDuration = CMTimeMake(1, 50);
	output->SetSampleBufferDelegate(&delegate, dispatch_queue_create("cameraQueue"));
	AVCaptureSession session;
	session.AddInput(AVCaptureDeviceInput::DeviceInputWithDevice(camera, nullptr));
	session.AddOutput(output);
	session.SetSessionPreset(AVCaptureSessionPresetLow);
	session.StartRunning();
	EXPECT_TRUE(session.IsRunning());
	delegate.WaitFor(3);
	session.StopRunning();
	EXPECT_FALSE(session.IsRunning());
	// StopRunning has emptied the queue by now, so this count has to be final. The sleep of 30 ms
	// is longer than one interval and would let a thread that was still running deliver another
	// picture.
	const size_t stopped = delegate.Count();
	std::this_thread::sleep_for(std::chrono::milliseconds(30));
	EXPECT_EQ(stopped, delegate.Count()) << "no picture arrives after the session stopped";

	// The lists are read directly below, so the test holds the mutex that the delegate uses when
	// adding to them.
	std::lock_guard<std::mutex> lock(delegate.mutex);
	for (size_t i = 0; i < delegate.firstPixels.size(); ++i)
	{
		EXPECT_EQ("cameraQueue", delegate.threadNames[i]);
		EXPECT_EQ(std::make_pair(192, 144), delegate.sizes[i]);
	}
	// Pictures dropped while the queue was busy skip bars; the bars still move.
	EXPECT_EQ(AVTestPatternPixelBGRA(0, 192, 0), delegate.firstPixels[0]);
	// A new source begins at picture 0, and the first picture finds an empty queue, so it is not
	// dropped.
	EXPECT_EQ(0xFFFFFFFFu, delegate.firstPixels[0]) << "white first, as B, G, R, A bytes";
	// The first column changes by one bar per picture, from white to yellow after one step. It
	// would look the same again only eight pictures later.
	EXPECT_NE(delegate.firstPixels[0], delegate.firstPixels[1]);
}

TEST(CaptureCameras, TheHostListEndsWithTheTestPatternAndTestsMaySetTheirOwn)
{
	// The number of real cameras depends on the machine, so the test fixes just the last entry and
	// later compares the count with this first list.
	std::vector<AVCaptureDevice::Ref> devices = AVCaptureDevice::DevicesWithMediaType(AVMediaTypeVideo);
	ASSERT_FALSE(devices.empty());
	EXPECT_EQ("Test Pattern Camera", devices.back()->GetLocalizedName());
	EXPECT_TRUE(AVCaptureDevice::DevicesWithMediaType("soun").empty());
	AVCaptureDevice::SetHostDevices({});
	EXPECT_TRUE(AVCaptureDevice::DevicesWithMediaType(AVMediaTypeVideo).empty());
	// The test list is process-wide; left in place, it would hide the host's cameras from later
	// tests.
	AVCaptureDevice::ResetHostDevices();
	EXPECT_EQ(devices.size(), AVCaptureDevice::DevicesWithMediaType(AVMediaTypeVideo).size());
}

TEST(CaptureCameras, YUYVPicturesBecomeBGRA)
{
	struct Case
	{
		uint8_t y, cb, cr;
		uint8_t b, g, r;
	};
	// Black, white, red, green and blue in studio range, where luma runs from 16 to 235 and chroma
	// 128 means no colour.
	const Case cases[] = {
		{ 16, 128, 128, 0, 0, 0 },
		{ 235, 128, 128, 255, 255, 255 },
		{ 81, 90, 240, 0, 0, 255 },
		{ 145, 54, 34, 0, 255, 0 },
		{ 41, 240, 110, 255, 0, 0 },
	};
	for (const Case& c : cases)
	{
		// Two pixels share one chroma pair; the second row starts after padding.
		const uint8_t yuyv[] = { c.y, c.cb, c.y, c.cr, 0, 0, c.y, c.cb, c.y, c.cr, 0, 0 };
		uint8_t bgra[16] = {};
		// Source rows take 6 bytes, four of pixels and two of padding; destination rows take 8. A
		// converter that ignored the source stride would read the zero padding as pixels in the
		// second row.
		ConvertYUYVToBGRA(yuyv, 6, bgra, 8, 2, 2);
		for (int pixel = 0; pixel < 4; ++pixel)
		{
			// Integer factors do not hit the pure colours exactly. For green (145, 54, 34) blue is
			// (38442 - 38184 + 128) >> 8 = 1 rather than 0, hence the tolerance of 2.
			EXPECT_NEAR(c.b, bgra[pixel * 4 + 0], 2) << (int)c.y << " pixel " << pixel;
			EXPECT_NEAR(c.g, bgra[pixel * 4 + 1], 2) << (int)c.y;
			EXPECT_NEAR(c.r, bgra[pixel * 4 + 2], 2) << (int)c.y;
			// Alpha is written as a constant, not computed, so it has to match exactly.
			EXPECT_EQ(255, bgra[pixel * 4 + 3]);
		}
	}
}
}

// Web-camera textures over the host's test-pattern cameras: presets, camera
// names, the first picture sizing the texture and later ones updating it.
#include "PlatformDependent/iPhonePlayer/VideoTexture.h"
#include "Runtime/BaseClasses/tests/ObjectModelTestSupport.h"
#include "Runtime/Graphics/tests/RecordingGfxDevice.h"
#include "tests/fixtures/LogCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

// The web-camera texture is no registered class.
void RegisterTestClassCallbacks() {}

namespace
{
typedef std::vector<std::pair<int, int>> Sizes;

AVCaptureDevice::Ref Camera(const std::string& name, Sizes sizes = {}, int position = AVCaptureDevicePositionBack)
{
	return std::make_shared<AVCaptureDevice>(name, position, std::make_shared<AVTestPatternSource>(std::move(sizes)));
}

class WebCamTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		EnsureObjectModelInitialized();
		device = std::make_unique<RecordingGfxDevice>();
	}
	void TearDown() override
	{
		AVCaptureDevice::ResetHostDevices();
		device.reset();
	}

	// Lets the player loop update the video textures until the camera's
	// handoff has a new picture and it was taken; false after ten seconds.
	static bool TakeNextPicture(WebCamTexture& texture)
	{
		const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
		while (std::chrono::steady_clock::now() < deadline)
		{
			bool waiting;
			{
				MyAVController::Handoff& handoff = texture.GetController()->GetHandoff();
				std::lock_guard<std::mutex> lock(handoff.lock);
				waiting = handoff.isUpdated;
			}
			if (waiting)
			{
				BaseVideoTexture::UpdateAllVideoTextures();
				return true;
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
		return false;
	}

	// The bar offset of the pattern that the last upload of the buffer shows
	// (the camera may already write the next picture into the buffer itself);
	// -1 when it shows none, or a row or the border disagrees with it.
	int UploadedPatternOffset(const WebCamTexture& texture) const
	{
		const RecordingGfxDevice::Upload& upload = device->subUploads.back();
		const int width = texture.GetDataWidth(), height = texture.GetDataHeight(), row = upload.width;
		if (upload.data.size() != (size_t)row * upload.height * 4)
			return -1;
		std::vector<uint32_t> pixels(upload.data.size() / 4);
		std::memcpy(pixels.data(), upload.data.data(), upload.data.size());
		for (int offset = 0; offset < 8; ++offset)
		{
			bool matches = true;
			for (int y = 0; y < height && matches; y += 7)
				for (int x = 0; x < width && matches; ++x)
					matches = pixels[(size_t)y * row + x] == AVTestPatternPixelBGRA(x, width, (uint64_t)offset);
			if (!matches)
				continue;
			if (row > width)
				for (int y = 0; y < height && matches; ++y)
					matches = pixels[(size_t)y * row + width] == pixels[(size_t)y * row + width - 1];
			if (upload.height > height)
				matches = matches && std::memcmp(&pixels[(size_t)height * row], &pixels[(size_t)(height - 1) * row], (size_t)row * 4) == 0;
			return matches ? offset : -1;
		}
		return -1;
	}

	std::unique_ptr<RecordingGfxDevice> device;
};

TEST_F(WebCamTest, PresetsByNearestWidthAmongThoseTheCameraTakes)
{
	const Sizes all = {};
	const Sizes no720 = { { 192, 144 }, { 480, 360 }, { 640, 480 } };
	struct Case
	{
		int requestedWidth;
		Sizes sizes;
		const char* preset;
	};
	const Case cases[] = {
		{ 500, all, AVCaptureSessionPresetMedium },
		{ 560, all, AVCaptureSessionPresetMedium },   // equally near: the earlier entry
		{ 1000, all, AVCaptureSessionPreset1280x720 },
		{ 1000, no720, AVCaptureSessionPreset640x480 },
		{ 0, all, AVCaptureSessionPresetLow },
		{ 4000, { { 480, 360 } }, AVCaptureSessionPresetMedium },
		{ 640, { { 320, 240 } }, AVCaptureSessionPresetHigh },   // none fits: the session keeps its default
	};
	for (const Case& c : cases)
	{
		AVCaptureDevice::SetHostDevices({ Camera("Cam", c.sizes) });
		MyAVController controller;
		ASSERT_TRUE(controller.InitCapture(0, c.requestedWidth, 100, 30));
		EXPECT_EQ(c.preset, controller.GetCaptureSession()->GetSessionPreset()) << c.requestedWidth;
	}

	// The requested rate is truncated to whole frames a second.
	AVCaptureDevice::SetHostDevices({ Camera("Cam") });
	WebCamTexture texture(kMemTexture, kCreateObjectDefault);
	texture.SetRequestedWidth(640);
	texture.SetRequestedFPS(29.97f);
	texture.Play();
	const AVCaptureVideoDataOutput* output = texture.GetController()->GetCaptureSession()->GetOutput();
	EXPECT_EQ(1, output->minFrameDuration.value);
	EXPECT_EQ(29, output->minFrameDuration.timescale);
	EXPECT_TRUE(output->alwaysDiscardsLateVideoFrames);
	EXPECT_EQ(kCVPixelFormatType_32BGRA, output->pixelFormat);
	EXPECT_EQ("cameraQueue", output->GetSampleBufferCallbackQueue()->GetLabel());
	EXPECT_EQ(158, texture.GetClassIDVirtual());
	EXPECT_EQ(kTexFormatBGRA32, texture.GetBufferTextureFormat());
}

TEST_F(WebCamTest, CamerasAreListedWithUniqueNamesAndFoundByName)
{
	struct Case
	{
		std::vector<std::string> localized;
		std::vector<std::string> listed;
	};
	const Case cases[] = {
		{ { "FaceTime", "FaceTime" }, { "FaceTime", "FaceTime 1" } },
		{ { "Cam", "Cam", "Cam" }, { "Cam", "Cam 1", "Cam 1 2" } },
		{ { "A", "B", "A" }, { "A", "B", "A 1" } },
		{ { "Cam 1", "Cam", "Cam" }, { "Cam 1", "Cam", "Cam 1 2" } },
	};
	for (const Case& c : cases)
	{
		std::vector<AVCaptureDevice::Ref> devices;
		for (const std::string& name : c.localized)
			devices.push_back(Camera(name, {}, devices.empty() ? AVCaptureDevicePositionFront : AVCaptureDevicePositionBack));
		AVCaptureDevice::SetHostDevices(devices);
		std::vector<CameraDeviceRecord> list;
		GetCameraDevices(list);
		ASSERT_EQ(c.listed.size(), list.size());
		for (size_t i = 0; i < list.size(); ++i)
		{
			EXPECT_EQ(c.listed[i], list[i].name);
			EXPECT_EQ(i == 0 ? 1 : 0, list[i].flags) << "only the first faces the user";
			EXPECT_EQ((int)i, FindCameraIndex(c.listed[i]));
		}
		EXPECT_EQ(0, FindCameraIndex(""));
	}

	struct Failure
	{
		bool framework;
		std::vector<AVCaptureDevice::Ref> devices;
		const char* name;
		const char* message;
		const char* source;
	};
	const Failure failures[] = {
		{ true, { Camera("Cam") }, "Nope", "Cannot find webcam device Nope.", "Runtime/Graphics/VideoTexture" },
		{ true, {}, "", "No available webcams are found. Either there is no webcam connected, or they are all in use by "
			"other applications (like Skype).", "Runtime/Graphics/VideoTexture" },
		{ false, { Camera("Cam") }, "Cam", "Video Capture is not available on this device. Make sure you are running iOS 4.0 or newer",
			"PlatformDependent/iPhonePlayer/VideoTexture" },
	};
	for (const Failure& f : failures)
	{
		AVCaptureDevice::SetHostDevices(f.devices);
		AVCaptureDevice::SetClassAvailable(f.framework);
		LogCapture log;
		EXPECT_EQ(-1, FindCameraIndex(f.name));
		const LogCapture::Entry entry = log.Find(f.message);
		EXPECT_EQ(std::string(f.message) + "\n", entry.message) << log.All();
		EXPECT_EQ(f.source, entry.file);
		EXPECT_EQ(kError, entry.mode);

		// A texture of that camera plays but has no capture and shows nothing.
		WebCamTexture texture(kMemTexture, kCreateObjectDefault);
		texture.SetDevice(f.name);
		texture.Play();
		EXPECT_TRUE(texture.IsPlaying());
		EXPECT_FALSE(texture.IsCaptureCreated());
		EXPECT_EQ(nullptr, texture.GetController());
		BaseVideoTexture::UpdateAllVideoTextures();
		EXPECT_EQ(nullptr, texture.GetImageBuffer());
		AVCaptureDevice::SetClassAvailable(true);
	}
}

TEST_F(WebCamTest, TheFirstPictureSizesTheTextureAndLaterOnesUpdateIt)
{
	auto source = std::make_shared<AVTestPatternSource>();
	AVCaptureDevice::SetHostDevices({ Camera("Front"), std::make_shared<AVCaptureDevice>("Back", 1, source) });
	WebCamTexture texture(kMemTexture, kCreateObjectDefault);
	texture.SetDevice("Back");
	texture.SetRequestedWidth(200);
	texture.SetRequestedFPS(120);
	texture.Play();
	ASSERT_TRUE(texture.IsCaptureCreated());

	ASSERT_TRUE(TakeNextPicture(texture));
	EXPECT_EQ(192, texture.GetDataWidth());
	EXPECT_EQ(144, texture.GetDataHeight());
	EXPECT_EQ(256, texture.GetTextureWidth());
	EXPECT_EQ(193, texture.GetBufferWidth());
	EXPECT_EQ(145, texture.GetBufferHeight());
	ASSERT_EQ(1u, device->uploads.size());
	EXPECT_EQ(kTexFormatBGRA32, device->uploads[0].format);
	ASSERT_EQ(1u, device->subUploads.size());
	EXPECT_EQ(255u, device->subUploads[0].data[0]) << "the first picture is not copied";
	EXPECT_EQ(0u, device->subUploads[0].data[1]);

	// Later pictures land in the buffer and go to the device; the bars move.
	int previous = -1;
	bool moved = false;
	for (int picture = 0; picture < 4; ++picture)
	{
		ASSERT_TRUE(TakeNextPicture(texture));
		const int offset = UploadedPatternOffset(texture);
		ASSERT_NE(-1, offset) << "picture " << picture;
		moved = moved || (previous != -1 && offset != previous);
		previous = offset;
		const RecordingGfxDevice::Upload& upload = device->subUploads.back();
		EXPECT_EQ(193, upload.width);
		EXPECT_EQ(145, upload.height);
		EXPECT_EQ(kTexFormatBGRA32, upload.format);
		ASSERT_EQ((size_t)193 * 145 * 4, upload.data.size());
	}
	EXPECT_TRUE(moved);
	EXPECT_EQ(1u, device->uploads.size()) << "same size: no new device texture";

	// A camera that changes its picture size gets a texture of the new size first.
	source->ChangeSize(480, 360);
	for (int tries = 0; tries < 50 && texture.GetDataWidth() != 480; ++tries)
		ASSERT_TRUE(TakeNextPicture(texture));
	EXPECT_EQ(480, texture.GetDataWidth());
	EXPECT_EQ(512, texture.GetTextureWidth());
	EXPECT_EQ(481, texture.GetBufferWidth());
	ASSERT_TRUE(TakeNextPicture(texture));
	EXPECT_NE(-1, UploadedPatternOffset(texture));

	texture.Pause();
	EXPECT_FALSE(texture.IsPlaying());
	EXPECT_FALSE(texture.GetController()->GetCaptureSession()->IsRunning());
	EXPECT_NE(nullptr, texture.GetImageBuffer()) << "a paused texture keeps its picture";
	texture.Play();
	ASSERT_TRUE(TakeNextPicture(texture));

	texture.Stop();
	EXPECT_FALSE(texture.IsPlaying());
	EXPECT_FALSE(texture.IsCaptureCreated());
	EXPECT_EQ(nullptr, texture.GetController());
	EXPECT_EQ(nullptr, texture.GetImageBuffer());
}
}

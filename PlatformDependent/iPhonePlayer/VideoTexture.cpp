/*
 * Camera pictures travel from the capture session's own queue to a texture on the main thread
 * through a handoff record guarded by its lock. The callback notes each picture's size and copies
 * it only if the texture's buffer fits; Update sizes the texture, publishes its buffer in the
 * handoff and uploads it. Play creates the controller on demand, Pause keeps it, and Stop destroys
 * it before the buffer is released. Cameras are found by name, and their place in the device list
 * is the index used to open them.
 */
#include "PlatformDependent/iPhonePlayer/VideoTexture.h"

#include "Runtime/Graphics/Image/Image.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstdlib>

namespace
{
const char* const kPlatformLogSource = "PlatformDependent/iPhonePlayer/VideoTexture";
const char* const kTextureLogSource = "Runtime/Graphics/VideoTexture";
const int kFrontFacing = 1;

void LogError(const std::string& message, const char* source, int line)
{
	WriteLogEntry(message.c_str(), 0, source, line, kError, 0, 0);
}
}

const std::vector<CapturePresetEntry>& GetCapturePresetTable()
{
	// Ordered by rising width, which settles ties in the choice below.
	static const std::vector<CapturePresetEntry> table = {
		{ 192, 144, AVCaptureSessionPresetLow },
		{ 480, 360, AVCaptureSessionPresetMedium },
		{ 640, 480, AVCaptureSessionPreset640x480 },
		{ 1280, 720, AVCaptureSessionPreset1280x720 },
	};
	return table;
}

int ChooseCapturePreset(int requestedWidth, const AVCaptureSession& session)
{
	const std::vector<CapturePresetEntry>& table = GetCapturePresetTable();
	int chosen = -1;
	for (int i = 0; i < (int)table.size(); ++i)
	{
		// Only widths are compared. A request of 500 is 20 away from 480 and 140 from 640, so the
		// 480 entry wins. The comparison is strict, so 560, which is 80 from both, also keeps the
		// smaller 480.
		const bool closer = chosen < 0 || std::abs(table[i].width - requestedWidth) < std::abs(table[chosen].width - requestedWidth);
		// A preset the session refuses is passed over and the nearest accepted one is taken; -1
		// means that none was accepted.
		if (closer && table[i].preset && session.CanSetSessionPreset(table[i].preset))
			chosen = i;
	}
	return chosen;
}

void GetCameraDevices(std::vector<CameraDeviceRecord>& list)
{
	list.clear();
	if (!AVCaptureDevice::IsClassAvailable())
	{
		LogError("Video Capture is not available on this device. Make sure you are running iOS 4.0 or newer",
			kPlatformLogSource, __LINE__);
		return;
	}
	for (const AVCaptureDevice::Ref& device : AVCaptureDevice::DevicesWithMediaType(AVMediaTypeVideo))
	{
		std::string name = device->GetLocalizedName();
		// Names are made unique because a camera is later looked up by name alone. The suffixes
		// add up: three devices called Cam become Cam, Cam 1 and Cam 1 2.
		for (int attempt = 1;; ++attempt)
		{
			bool taken = false;
			for (const CameraDeviceRecord& earlier : list)
				taken = taken || earlier.name == name;
			if (!taken)
				break;
			name += " " + std::to_string(attempt);
		}
		// One record is added for each device in the platform's order, so a position in this list
		// also serves as the device index in InitCapture.
		list.push_back({ name, device->GetPosition() == AVCaptureDevicePositionFront ? kFrontFacing : 0 });
	}
}

int FindCameraIndex(const std::string& name)
{
	std::vector<CameraDeviceRecord> cameras;
	GetCameraDevices(cameras);
	// An empty name asks for the default camera, the first in the list. Both failures are logged
	// here, so callers need only test for -1.
	if (name.empty())
	{
		if (!cameras.empty())
			return 0;
		LogError("No available webcams are found. Either there is no webcam connected, or they are all in use by other "
			"applications (like Skype).", kTextureLogSource, __LINE__);
		return -1;
	}
	for (size_t i = 0; i < cameras.size(); ++i)
		if (cameras[i].name == name)
			return (int)i;
	LogError("Cannot find webcam device " + name + ".", kTextureLogSource, __LINE__);
	return -1;
}

// The capture output holds this object as its delegate, so the session has to stop before the
// object goes away.
MyAVController::~MyAVController() { Stop(); }

void MyAVController::SetCaptureSession(std::shared_ptr<AVCaptureSession> session) { m_CaptureSession = std::move(session); }

bool MyAVController::InitCapture(int deviceIndex, int width, int height, int fps)
{
	{
		// Cleared before the new delegate is set, so the callback cannot write to a buffer from an
		// earlier capture. A size of 0 keeps Update from sizing the texture until a picture has
		// arrived.
		std::lock_guard<std::mutex> lock(m_Handoff.lock);
		m_Handoff.imageBuffer = nullptr;
		m_Handoff.width = m_Handoff.height = 0;
	}
	const std::vector<AVCaptureDevice::Ref> devices = AVCaptureDevice::DevicesWithMediaType(AVMediaTypeVideo);
	// The devices are listed anew, so an index that no longer fits gives a null device instead of
	// reading past the end. When no input results, the session is still built with its output and
	// the function returns false.
	const AVCaptureDevice::Ref device = deviceIndex >= 0 && deviceIndex < (int)devices.size() ? devices[deviceIndex] : nullptr;
	std::shared_ptr<AVCaptureDeviceInput> input = AVCaptureDeviceInput::DeviceInputWithDevice(device, nullptr);

	auto output = std::make_shared<AVCaptureVideoDataOutput>();
	// Late pictures are dropped rather than lined up, so a slow copy does not make the image lag
	// further and further behind.
	output->alwaysDiscardsLateVideoFrames = true;
	// One frame lasts at least 1/fps of a second: a value of 30 allows at most 30 pictures a
	// second.
	output->minFrameDuration = CMTimeMake(1, fps);
	// The callback runs on this queue and not on the main thread, which is why the handoff needs
	// its lock.
	output->SetSampleBufferDelegate(this, dispatch_queue_create("cameraQueue"));
	// Must stay the format that the callback tests for and copies; pictures in another format are
	// dropped there.
	output->pixelFormat = kCVPixelFormatType_32BGRA;

	SetCaptureSession(std::make_shared<AVCaptureSession>());
	if (input)
		m_CaptureSession->AddInput(input);
	m_CaptureSession->AddOutput(output);

	// Chosen after the input is added, because which presets a session accepts depends on its
	// camera. If none fits, the session keeps its default.
	const int chosen = ChooseCapturePreset(width, *m_CaptureSession);
	if (chosen >= 0)
		m_CaptureSession->SetSessionPreset(GetCapturePresetTable()[chosen].preset);
	return input != nullptr;
}

void MyAVController::Start()
{
	if (m_CaptureSession)
		m_CaptureSession->StartRunning();
}

void MyAVController::Pause()
{
	// The session is kept, so Start can resume it without opening the camera again.
	if (m_CaptureSession)
		m_CaptureSession->StopRunning();
}

void MyAVController::Stop()
{
	// Stopping waits for a picture still being copied; nothing is written afterwards.
	if (m_CaptureSession)
		m_CaptureSession->StopRunning();
	// With the pointer empty, a second Stop, such as the one from the destructor, does nothing.
	m_CaptureSession.reset();
}

void MyAVController::CaptureOutputDidOutputSampleBuffer(AVCaptureOutput*, CMSampleBuffer* sampleBuffer, AVCaptureConnection*)
{
	CVPixelBuffer* pixels = CMSampleBufferGetImageBuffer(sampleBuffer);
	if (!pixels || pixels->GetPixelFormat() != kCVPixelFormatType_32BGRA)
		return;
	// The base address is valid only between lock and unlock, so no return may be added between
	// the two.
	pixels->LockBaseAddress();
	const uint8_t* base = pixels->GetBaseAddress();
	const size_t rowBytes = pixels->GetBytesPerRow();
	const int width = pixels->GetWidth(), height = pixels->GetHeight();
	{
		// Held during the whole copy, so Update can neither replace the buffer nor upload a
		// half-written picture.
		std::lock_guard<std::mutex> lock(m_Handoff.lock);
		m_Handoff.width = width;
		m_Handoff.height = height;
		// A picture of another size than the buffer's waits for the main thread to size it anew.
		if (m_Handoff.imageBuffer && base && width == m_Handoff.bufferWidth && height == m_Handoff.bufferHeight &&
			rowBytes >= (size_t)width * 4)
		{
			// Rows may be padded, so each side carries its own row length: a width of 480 needs
			// 1920 bytes, but a source row may be longer.
			ImageReference source(width, height, (int)rowBytes, kTexFormatBGRA32, const_cast<uint8_t*>(base));
			ImageReference destination(width, height, m_Handoff.bufferRowPixels * 4, kTexFormatBGRA32, m_Handoff.imageBuffer);
			BlitImage(destination, source, kImageBlitCopy);
		}
		// Set even when nothing was copied, because Update has to see the new size before it can
		// provide a fitting buffer.
		m_Handoff.isUpdated = true;
	}
	pixels->UnlockBaseAddress();
}

WebCamTexture::WebCamTexture(MemLabelId label, ObjectCreationMode mode) : BaseVideoTexture(label, mode) {}

WebCamTexture::~WebCamTexture()
{
	// The session stops before the base class part is destroyed, as the callback writes into the
	// texture's buffer.
	if (m_Controller)
		m_Controller->Stop();
	m_Controller.reset();
}

bool WebCamTexture::CreateCapture()
{
	const int index = FindCameraIndex(m_DeviceName);
	if (index == -1)
		return false;
	m_Controller = std::make_unique<MyAVController>();
	m_Controller->InitCapture(index, m_RequestedWidth, m_RequestedHeight, (int)m_RequestedFPS);
	m_CaptureCreated = true;
	return true;
}

void WebCamTexture::Play()
{
	// A controller that exists is paused or already running and is just started; after Stop, or
	// the first time, the camera is opened anew.
	if (m_Controller)
		m_Controller->Start();
	else if (CreateCapture())
		m_Controller->Start();
	BaseVideoTexture::Play();
}

void WebCamTexture::Pause()
{
	if (m_Controller)
		m_Controller->Pause();
	BaseVideoTexture::Pause();
}

void WebCamTexture::Stop()
{
	if (m_Controller)
	{
		// The order matters: the handoff points into the texture's buffer, so the capture must
		// have ended before ReleaseBuffer.
		m_Controller->Stop();
		m_Controller.reset();
		m_CaptureCreated = false;
		ReleaseBuffer();
	}
	BaseVideoTexture::Stop();
}

void WebCamTexture::Update()
{
	if (!m_Controller)
		return;
	MyAVController::Handoff& handoff = m_Controller->GetHandoff();
	// Held until the upload is done; a picture arriving meanwhile waits on the capture queue.
	std::lock_guard<std::mutex> lock(handoff.lock);
	if (!handoff.isUpdated)
		return;
	// The buffer fits only if it was made for the size of the latest picture. When pictures go
	// from 480 by 360 to 1280 by 720, this turns false and the texture is sized anew.
	const bool sized = handoff.imageBuffer && handoff.bufferWidth == handoff.width && handoff.bufferHeight == handoff.height;
	if (!sized && handoff.width > 0 && handoff.height > 0)
	{
		// The first picture of a size only sizes the texture; pictures are copied from the next on.
		handoff.imageBuffer = nullptr;
		InitVideoMemory(handoff.width, handoff.height);
		// If no buffer comes back, the handoff keeps its null pointer, the callback copies
		// nothing, and the next picture leads to another try.
		if (uint32_t* buffer = GetImageBuffer())
		{
			handoff.imageBuffer = buffer;
			// Kept apart from the picture's width because the texture's rows may be longer than
			// the picture.
			handoff.bufferRowPixels = GetBufferWidth();
			handoff.bufferWidth = handoff.width;
			handoff.bufferHeight = handoff.height;
		}
	}
	UploadFrame();
	handoff.isUpdated = false;
}

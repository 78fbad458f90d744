/*
 * Runs camera capture on the host: it lists cameras, joins one to an output through a session, and
 * paces pictures from the camera's source to a delegate. StartRunning picks a size, starts the
 * source and launches a thread; that thread reads a picture, wraps it in a sample buffer and posts
 * it to the delegate's queue. StopRunning undoes this in the reverse direction: thread first, then
 * source, then whatever still waits on the queue. Input, output, delegate and queue have to be in
 * place before the start, because the thread reads them without a lock. The camera list and the
 * availability flag are process-wide and share one mutex.
 */
#include "Platform/AVFoundation/AVCapture.h"
#include "Platform/AVFoundation/V4L2Source.h"

#include <chrono>
#include <cstring>
#include <pthread.h>

const char* const kCVPixelBufferPixelFormatTypeKey = "PixelFormatType";
const char* const AVMediaTypeVideo = "vide";
const char* const AVCaptureSessionPresetLow = "AVCaptureSessionPresetLow";
const char* const AVCaptureSessionPresetMedium = "AVCaptureSessionPresetMedium";
const char* const AVCaptureSessionPreset640x480 = "AVCaptureSessionPreset640x480";
const char* const AVCaptureSessionPreset1280x720 = "AVCaptureSessionPreset1280x720";
const char* const AVCaptureSessionPresetHigh = "AVCaptureSessionPresetHigh";

namespace
{
struct PresetSize
{
	const char* const* preset;
	int width, height;
};
// The High preset has no row: its size is the camera's own default, which StartRunning asks for
// when the lookup here fails.
const PresetSize kPresetSizes[] = {
	{ &AVCaptureSessionPresetLow, 192, 144 },
	{ &AVCaptureSessionPresetMedium, 480, 360 },
	{ &AVCaptureSessionPreset640x480, 640, 480 },
	{ &AVCaptureSessionPreset1280x720, 1280, 720 },
};

const double kDefaultFrameInterval = 1.0 / 30.0;

// Guards the three variables below it.
std::mutex s_DevicesMutex;
bool s_HasTestDevices = false;
std::vector<AVCaptureDevice::Ref> s_TestDevices;
bool s_ClassAvailable = true;

// One camera object serves the whole process, so its source and its picture count live on from one
// session to the next.
const AVCaptureDevice::Ref& TestPatternCamera()
{
	static const AVCaptureDevice::Ref camera =
		std::make_shared<AVCaptureDevice>("Test Pattern Camera", AVCaptureDevicePositionBack, std::make_shared<AVTestPatternSource>());
	return camera;
}
}

// On false, width and height are left as they were.
bool AVCaptureSessionPresetSize(const char* preset, int& width, int& height)
{
	if (!preset)
		return false;
	for (const PresetSize& p : kPresetSizes)
		if (std::strcmp(*p.preset, preset) == 0)
		{
			width = p.width;
			height = p.height;
			return true;
		}
	return false;
}

// Rows are packed without padding, and the pixels start as zeros. m_BytesPerRow must stay declared
// before m_Pixels, because members are initialised in declaration order and the pixel count is
// computed from it.
CVPixelBuffer::CVPixelBuffer(int width, int height)
	: m_Width(width), m_Height(height), m_BytesPerRow((size_t)width * 4), m_Pixels(m_BytesPerRow * (size_t)height)
{
}

uint32_t AVTestPatternPixelBGRA(int x, int width, uint64_t pictureIndex)
{
	// B, G, R, A from the low byte up.
	static const uint32_t kBars[8] = { 0xFFFFFFFF, 0xFFFFFF00, 0xFF00FFFF, 0xFF00FF00,
		0xFFFF00FF, 0xFFFF0000, 0xFF0000FF, 0xFF000000 };
	// The product is taken in 64 bits so that a large x cannot overflow. At width 192, column 24
	// gives 24 * 8 / 192 = 1, yellow in picture 0 and cyan in picture 1. A width of zero or less
	// gives bar 0.
	const int bar = width > 0 ? (int)(((uint64_t)x * 8 / (uint64_t)width + pictureIndex) % 8) : 0;
	return kBars[bar];
}

AVTestPatternSource::AVTestPatternSource(std::vector<std::pair<int, int>> sizes) : m_Sizes(std::move(sizes)) {}

bool AVTestPatternSource::SupportsSize(int width, int height) const
{
	if (m_Sizes.empty())
		return width > 0 && height > 0;
	for (const auto& size : m_Sizes)
		if (size.first == width && size.second == height)
			return true;
	return false;
}

// The last listed size counts as the default, so the order of the list matters.
void AVTestPatternSource::DefaultSize(int& width, int& height) const
{
	width = m_Sizes.empty() ? 640 : m_Sizes.back().first;
	height = m_Sizes.empty() ? 480 : m_Sizes.back().second;
}

// The picture count is not reset, so after a restart the bars go on from where they were.
bool AVTestPatternSource::Start(int width, int height)
{
	std::lock_guard<std::mutex> lock(m_Mutex);
	m_Width = width;
	m_Height = height;
	return width > 0 && height > 0;
}

void AVTestPatternSource::ChangeSize(int width, int height)
{
	std::lock_guard<std::mutex> lock(m_Mutex);
	m_Width = width;
	m_Height = height;
}

// The lock keeps the size fixed while a picture is built, even if ChangeSize is called meanwhile.
// The colour depends on the column alone, so one row is computed and then copied to the others.
std::shared_ptr<CVPixelBuffer> AVTestPatternSource::ReadFrame()
{
	std::lock_guard<std::mutex> lock(m_Mutex);
	auto buffer = std::make_shared<CVPixelBuffer>(m_Width, m_Height);
	uint8_t* row = buffer->GetBaseAddress();
	for (int x = 0; x < m_Width; ++x)
	{
		const uint32_t pixel = AVTestPatternPixelBGRA(x, m_Width, m_Index);
		std::memcpy(row + (size_t)x * 4, &pixel, 4);
	}
	for (int y = 1; y < m_Height; ++y)
		std::memcpy(row + (size_t)y * buffer->GetBytesPerRow(), row, (size_t)m_Width * 4);
	++m_Index;
	return buffer;
}

AVCaptureDevice::AVCaptureDevice(std::string name, int position, std::shared_ptr<AVCaptureSource> source)
	: m_Name(std::move(name)), m_Position(position), m_Source(std::move(source))
{
}

std::vector<AVCaptureDevice::Ref> AVCaptureDevice::DevicesWithMediaType(const char* mediaType)
{
	if (!mediaType || std::strcmp(mediaType, AVMediaTypeVideo) != 0)
		return {};
	{
		// The lock covers only the test list; it is released before the host's devices are opened
		// and queried.
		std::lock_guard<std::mutex> lock(s_DevicesMutex);
		if (s_HasTestDevices)
			return s_TestDevices;
	}
	std::vector<Ref> devices = EnumerateV4L2Cameras();
	devices.push_back(TestPatternCamera());
	return devices;
}

void AVCaptureDevice::SetHostDevices(std::vector<Ref> devices)
{
	std::lock_guard<std::mutex> lock(s_DevicesMutex);
	// A separate flag is needed because an empty test list is a valid setting and must not fall
	// back to the host's cameras.
	s_HasTestDevices = true;
	s_TestDevices = std::move(devices);
}

void AVCaptureDevice::ResetHostDevices()
{
	std::lock_guard<std::mutex> lock(s_DevicesMutex);
	s_HasTestDevices = false;
	s_TestDevices.clear();
	s_ClassAvailable = true;
}

bool AVCaptureDevice::IsClassAvailable()
{
	std::lock_guard<std::mutex> lock(s_DevicesMutex);
	return s_ClassAvailable;
}

void AVCaptureDevice::SetClassAvailable(bool available)
{
	std::lock_guard<std::mutex> lock(s_DevicesMutex);
	s_ClassAvailable = available;
}

std::shared_ptr<AVCaptureDeviceInput> AVCaptureDeviceInput::DeviceInputWithDevice(const AVCaptureDevice::Ref& device, std::string* error)
{
	if (!device)
	{
		if (error)
			*error = "No such capture device.";
		return nullptr;
	}
	return std::make_shared<AVCaptureDeviceInput>(device);
}

void AVCaptureVideoDataOutput::SetSampleBufferDelegate(AVCaptureVideoDataOutputSampleBufferDelegate* delegate, std::shared_ptr<DispatchQueue> queue)
{
	m_Delegate = delegate;
	m_Queue = std::move(queue);
}

// A std::thread that is still joinable when destroyed terminates the process, so the thread has to
// be joined here.
AVCaptureSession::~AVCaptureSession() { StopRunning(); }

bool AVCaptureSession::CanSetSessionPreset(const char* preset) const
{
	if (!preset)
		return false;
	// High is accepted even before an input is added; the other presets need a camera to ask.
	if (std::strcmp(preset, AVCaptureSessionPresetHigh) == 0)
		return true;
	int width = 0, height = 0;
	return m_Input && AVCaptureSessionPresetSize(preset, width, height) && m_Input->GetDevice()->GetSource().SupportsSize(width, height);
}

void AVCaptureSession::StartRunning()
{
	if (m_Running || !m_Input || !m_Output)
		return;
	AVCaptureSource& source = m_Input->GetDevice()->GetSource();
	int width = 0, height = 0;
	if (!AVCaptureSessionPresetSize(m_Preset.c_str(), width, height))
		source.DefaultSize(width, height);
	if (!source.Start(width, height))
		return;
	// Must be set before the thread exists: Capture tests it at the top of its loop and would
	// otherwise end at once.
	m_Running = true;
	m_Thread = std::thread([this, width, height] { Capture(width, height); });
}

void AVCaptureSession::Capture(int, int)
{
	pthread_setname_np(pthread_self(), "AVCapture");
	using Clock = std::chrono::steady_clock;
	AVCaptureSource& source = m_Input->GetDevice()->GetSource();
	// A missing or non-positive duration falls back to 30 pictures a second; 1/50 gives an
	// interval of 20 ms.
	const double seconds = m_Output->minFrameDuration.timescale > 0 && m_Output->minFrameDuration.value > 0
		? m_Output->minFrameDuration.Seconds() : kDefaultFrameInterval;
	const auto interval = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
	const auto start = Clock::now();
	auto next = start;
	AVCaptureConnection connection;
	while (m_Running)
	{
		std::shared_ptr<CVPixelBuffer> picture = source.ReadFrame();
		AVCaptureVideoDataOutputSampleBufferDelegate* delegate = m_Output->GetSampleBufferDelegate();
		const std::shared_ptr<DispatchQueue>& queue = m_Output->GetSampleBufferCallbackQueue();
		// A picture that would wait behind another is dropped when the output says so.
		if (picture && delegate && queue && !(m_Output->alwaysDiscardsLateVideoFrames && queue->GetPendingCount() > 0))
		{
			const double time = std::chrono::duration<double>(Clock::now() - start).count();
			// Timestamps count in 600ths of a second from the start of this thread, rounded down:
			// 0.05 s becomes 30/600.
			auto sample = std::make_shared<CMSampleBuffer>(CMSampleBuffer{ picture, CMTimeMake((int64_t)(time * 600), 600) });
			AVCaptureVideoDataOutput* output = m_Output.get();
			// The block shares ownership of the sample but holds bare pointers to the delegate and
			// the output. Both must outlive the queued blocks, which StopRunning waits for.
			queue->Async([delegate, output, sample, connection]() mutable {
				delegate->CaptureOutputDidOutputSampleBuffer(output, sample.get(), &connection);
			});
		}
		// Adding to the schedule rather than to the current time keeps delays from piling up. When
		// a picture took 50 ms at a 20 ms interval, the missed slots are skipped instead of being
		// caught up in a burst.
		next += interval;
		const auto now = Clock::now();
		if (next < now)
			next = now;
		std::unique_lock<std::mutex> lock(m_WaitMutex);
		m_Wake.wait_until(lock, next, [this] { return !m_Running; });
	}
}

void AVCaptureSession::StopRunning()
{
	if (m_Thread.joinable())
	{
		{
			// Clearing the flag under the wait mutex keeps the wake-up from falling between the
			// thread's test of the flag and its sleep, which would delay the stop until the next
			// picture is due.
			std::lock_guard<std::mutex> lock(m_WaitMutex);
			m_Running = false;
		}
		m_Wake.notify_all();
		m_Thread.join();
		// The source is stopped only after the join, since the thread may be inside ReadFrame
		// until then.
		m_Input->GetDevice()->GetSource().Stop();
	}
	m_Running = false;
	// On a serial queue an empty block run synchronously returns only after the blocks queued
	// before it.
	if (m_Output && m_Output->GetSampleBufferCallbackQueue())
		m_Output->GetSampleBufferCallbackQueue()->Sync([] {});
}

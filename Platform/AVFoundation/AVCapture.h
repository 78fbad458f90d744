#pragma once
// The host's camera capture. Cameras are the host's video devices (V4L2,
// where there are any) and a test-pattern camera that is always there; tests
// may put cameras of their own in the list. A session joins a camera's input
// and a video data output: while it runs, its capture thread takes pictures
// at the output's frame interval and hands each, as a sample buffer of 32-bit
// BGRA pixels, to the output's delegate on the delegate's serial queue.
// The pixel and sample buffers stand for the device's media buffers.

#include "Platform/Dispatch/DispatchQueue.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The pixel format of the pictures: 'BGRA'.
const uint32_t kCVPixelFormatType_32BGRA = 0x42475241;
extern const char* const kCVPixelBufferPixelFormatTypeKey;
extern const char* const AVMediaTypeVideo;

extern const char* const AVCaptureSessionPresetLow;
extern const char* const AVCaptureSessionPresetMedium;
extern const char* const AVCaptureSessionPreset640x480;
extern const char* const AVCaptureSessionPreset1280x720;
extern const char* const AVCaptureSessionPresetHigh;
// The picture size of a preset; false for a name that is none.
bool AVCaptureSessionPresetSize(const char* preset, int& width, int& height);

enum AVCaptureDevicePosition
{
	AVCaptureDevicePositionUnspecified = 0,
	AVCaptureDevicePositionBack = 1,
	AVCaptureDevicePositionFront = 2
};

struct CMTime
{
	int64_t value = 0;
	int32_t timescale = 0;   // 0: invalid
	double Seconds() const { return timescale > 0 ? (double)value / timescale : 0.0; }
};
inline CMTime CMTimeMake(int64_t value, int32_t timescale) { return CMTime{ value, timescale }; }

class CVPixelBuffer
{
public:
	CVPixelBuffer(int width, int height);
	int GetWidth() const { return m_Width; }
	int GetHeight() const { return m_Height; }
	size_t GetBytesPerRow() const { return m_BytesPerRow; }
	uint32_t GetPixelFormat() const { return kCVPixelFormatType_32BGRA; }
	void LockBaseAddress() { m_Lock.lock(); }
	void UnlockBaseAddress() { m_Lock.unlock(); }
	uint8_t* GetBaseAddress() { return m_Pixels.data(); }

private:
	int m_Width, m_Height;
	size_t m_BytesPerRow;
	std::vector<uint8_t> m_Pixels;
	std::mutex m_Lock;
};

struct CMSampleBuffer
{
	std::shared_ptr<CVPixelBuffer> imageBuffer;
	CMTime presentationTime;
};
inline CVPixelBuffer* CMSampleBufferGetImageBuffer(CMSampleBuffer* sample) { return sample ? sample->imageBuffer.get() : nullptr; }

// What a camera does on the host.
class AVCaptureSource
{
public:
	virtual ~AVCaptureSource() {}
	virtual bool SupportsSize(int width, int height) const = 0;
	// The size it offers when nothing was asked for.
	virtual void DefaultSize(int& width, int& height) const = 0;
	// Starts delivering pictures of about this size; false when the camera cannot.
	virtual bool Start(int width, int height) = 0;
	// Waits for the next picture (at most a short while); null when none came.
	virtual std::shared_ptr<CVPixelBuffer> ReadFrame() = 0;
	virtual void Stop() = 0;
};

// Colour bars that move by one bar per picture: picture n shows bar
// (x * 8 / width + n) mod 8 at column x, from white, yellow, cyan, green,
// magenta, red and blue to black.
uint32_t AVTestPatternPixelBGRA(int x, int width, uint64_t pictureIndex);

class AVTestPatternSource : public AVCaptureSource
{
public:
	// The sizes the camera can take; an empty list takes every size.
	explicit AVTestPatternSource(std::vector<std::pair<int, int>> sizes = {});
	bool SupportsSize(int width, int height) const override;
	void DefaultSize(int& width, int& height) const override;
	bool Start(int width, int height) override;
	std::shared_ptr<CVPixelBuffer> ReadFrame() override;
	void Stop() override {}

	// Later pictures come at this size (a camera that changes its mind).
	void ChangeSize(int width, int height);

private:
	std::vector<std::pair<int, int>> m_Sizes;
	std::mutex m_Mutex;
	int m_Width = 0, m_Height = 0;
	uint64_t m_Index = 0;
};

class AVCaptureDevice
{
public:
	typedef std::shared_ptr<AVCaptureDevice> Ref;

	AVCaptureDevice(std::string name, int position, std::shared_ptr<AVCaptureSource> source);

	const std::string& GetLocalizedName() const { return m_Name; }
	int GetPosition() const { return m_Position; }
	AVCaptureSource& GetSource() const { return *m_Source; }

	// The video cameras, in the host's order: its video devices, then the test pattern.
	static std::vector<Ref> DevicesWithMediaType(const char* mediaType);
	// Tests set the list (an empty list: no camera at all); Reset goes back to the host's.
	static void SetHostDevices(std::vector<Ref> devices);
	static void ResetHostDevices();
	// Whether the capture framework is there at all (tests turn it off).
	static bool IsClassAvailable();
	static void SetClassAvailable(bool available);

private:
	std::string m_Name;
	int m_Position;
	std::shared_ptr<AVCaptureSource> m_Source;
};

class AVCaptureDeviceInput
{
public:
	// Null when there is no device.
	static std::shared_ptr<AVCaptureDeviceInput> DeviceInputWithDevice(const AVCaptureDevice::Ref& device, std::string* error);
	const AVCaptureDevice::Ref& GetDevice() const { return m_Device; }

	explicit AVCaptureDeviceInput(AVCaptureDevice::Ref device) : m_Device(std::move(device)) {}

private:
	AVCaptureDevice::Ref m_Device;
};

class AVCaptureOutput;
struct AVCaptureConnection
{
};

class AVCaptureVideoDataOutputSampleBufferDelegate
{
public:
	virtual ~AVCaptureVideoDataOutputSampleBufferDelegate() {}
	virtual void CaptureOutputDidOutputSampleBuffer(AVCaptureOutput* output, CMSampleBuffer* sampleBuffer,
		AVCaptureConnection* connection) = 0;
};

class AVCaptureOutput
{
public:
	virtual ~AVCaptureOutput() {}
};

class AVCaptureVideoDataOutput : public AVCaptureOutput
{
public:
	bool alwaysDiscardsLateVideoFrames = true;
	CMTime minFrameDuration;   // invalid: the camera's own rate (30 a second)
	uint32_t pixelFormat = kCVPixelFormatType_32BGRA;

	// The delegate is not owned; the queue is held.
	void SetSampleBufferDelegate(AVCaptureVideoDataOutputSampleBufferDelegate* delegate, std::shared_ptr<DispatchQueue> queue);
	AVCaptureVideoDataOutputSampleBufferDelegate* GetSampleBufferDelegate() const { return m_Delegate; }
	const std::shared_ptr<DispatchQueue>& GetSampleBufferCallbackQueue() const { return m_Queue; }

private:
	AVCaptureVideoDataOutputSampleBufferDelegate* m_Delegate = nullptr;
	std::shared_ptr<DispatchQueue> m_Queue;
};

class AVCaptureSession
{
public:
	AVCaptureSession() {}
	~AVCaptureSession();   // stops running
	AVCaptureSession(const AVCaptureSession&) = delete;
	AVCaptureSession& operator=(const AVCaptureSession&) = delete;

	void AddInput(std::shared_ptr<AVCaptureDeviceInput> input) { m_Input = std::move(input); }
	void AddOutput(std::shared_ptr<AVCaptureVideoDataOutput> output) { m_Output = std::move(output); }
	AVCaptureVideoDataOutput* GetOutput() const { return m_Output.get(); }

	// A preset is usable when the input's camera takes its size (High always).
	bool CanSetSessionPreset(const char* preset) const;
	void SetSessionPreset(const char* preset) { m_Preset = preset; }
	const std::string& GetSessionPreset() const { return m_Preset; }

	void StartRunning();
	// Returns once the capture thread has ended and the delegate's queue has
	// run every picture handed to it.
	void StopRunning();
	bool IsRunning() const { return m_Running; }

private:
	void Capture(int width, int height);

	std::shared_ptr<AVCaptureDeviceInput> m_Input;
	std::shared_ptr<AVCaptureVideoDataOutput> m_Output;
	std::string m_Preset = AVCaptureSessionPresetHigh;
	std::atomic<bool> m_Running{ false };
	std::thread m_Thread;
	std::mutex m_WaitMutex;
	std::condition_variable m_Wake;
};

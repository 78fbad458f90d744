#pragma once
// Camera capture for web-camera textures: the texture takes each new camera
// picture once per frame on the main thread; the capture controller owns the
// capture session and receives the pictures on the "cameraQueue" queue.

#include "Platform/AVFoundation/AVCapture.h"
#include "Runtime/Graphics/VideoTexture.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

const int ClassID_WebCamTexture = 158;

struct CameraDeviceRecord
{
	std::string name;
	int flags;   // 1: the camera faces the user
};

// The capture presets in the order they are tried.
struct CapturePresetEntry
{
	int width, height;
	const char* preset;   // null when the framework lacks it
};
const std::vector<CapturePresetEntry>& GetCapturePresetTable();
// The entry whose width is nearest the requested one among those the
// session can use, the earlier of two equally near; -1 when none can be used.
int ChooseCapturePreset(int requestedWidth, const AVCaptureSession& session);

class MyAVController : public AVCaptureVideoDataOutputSampleBufferDelegate
{
public:
	~MyAVController() override;

	bool InitCapture(int deviceIndex, int width, int height, int fps);
	void Start();
	void Pause();
	void Stop();

	AVCaptureSession* GetCaptureSession() const { return m_CaptureSession.get(); }
	void SetCaptureSession(std::shared_ptr<AVCaptureSession> session);

	void CaptureOutputDidOutputSampleBuffer(AVCaptureOutput* output, CMSampleBuffer* sampleBuffer,
		AVCaptureConnection* connection) override;

	// The handoff between "cameraQueue" and the main thread: a picture is copied
	// only into a buffer made for its size, under the lock the main thread holds
	// while it sizes and uploads the buffer.
	struct Handoff
	{
		std::mutex lock;
		uint32_t* imageBuffer = nullptr;   // the texture's, not owned
		int bufferRowPixels = 0;
		int bufferWidth = 0, bufferHeight = 0;   // the picture size the buffer was made for
		bool isUpdated = false;
		int width = 0, height = 0;   // of the last picture
	};
	Handoff& GetHandoff() { return m_Handoff; }

private:
	std::shared_ptr<AVCaptureSession> m_CaptureSession;
	Handoff m_Handoff;
};

class WebCamTexture : public BaseVideoTexture
{
public:
	WebCamTexture(MemLabelId label, ObjectCreationMode mode);
	~WebCamTexture() override;

	int GetClassIDVirtual() const override { return ClassID_WebCamTexture; }
	void Update() override;
	void Play() override;
	void Pause() override;
	void Stop() override;
	int GetBufferTextureFormat() const override { return kTexFormatBGRA32; }

	void SetRequestedWidth(int width) { m_RequestedWidth = width; }
	void SetRequestedHeight(int height) { m_RequestedHeight = height; }
	void SetRequestedFPS(float fps) { m_RequestedFPS = fps; }
	void SetDevice(const std::string& name) { m_DeviceName = name; }
	const std::string& GetDevice() const { return m_DeviceName; }
	bool IsCaptureCreated() const { return m_CaptureCreated; }
	MyAVController* GetController() const { return m_Controller.get(); }

private:
	bool CreateCapture();

	int m_RequestedWidth = 0;
	int m_RequestedHeight = 0;
	float m_RequestedFPS = 0.0f;
	std::string m_DeviceName;
	bool m_CaptureCreated = false;
	std::unique_ptr<MyAVController> m_Controller;
};

// Every camera, with names made unique within the list.
void GetCameraDevices(std::vector<CameraDeviceRecord>& list);
// The camera of that name; 0 for an empty name when there is a camera; -1
// after an error.
int FindCameraIndex(const std::string& name);

/*
 * Finds the host's V4L2 cameras and reads pictures from them. Enumeration probes the numbered
 * device nodes and wraps each usable one in a source that keeps just the path, so the device is
 * opened again when capture starts. Start agrees on a YUYV format, maps the driver's buffers,
 * queues them and turns streaming on, in that order. ReadFrame then takes a filled buffer,
 * converts it into a picture of its own and gives the buffer back. Stop releases everything and
 * also serves as the cleanup for a Start that fails halfway.
 */
#include "Platform/AVFoundation/V4L2Source.h"

#include <linux/videodev2.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace
{
const int kMaxDevices = 64;
const int kBufferCount = 4;
const int kWaitMilliseconds = 200;

// A signal can interrupt the call with EINTR; that is no failure of the device, so the request is
// repeated.
int Ioctl(int fd, unsigned long request, void* argument)
{
	int result;
	do
		result = ioctl(fd, request, argument);
	while (result < 0 && errno == EINTR);
	return result;
}

uint8_t Clamp(int value) { return (uint8_t)std::clamp(value, 0, 255); }

// m_FD tells the state: -1 means closed, with no buffers mapped. The remaining fields have a
// meaning only while it is open.
class V4L2Source : public AVCaptureSource
{
public:
	explicit V4L2Source(std::string path) : m_Path(std::move(path)) {}
	~V4L2Source() override { Stop(); }

	bool SupportsSize(int width, int height) const override
	{
		int fd = open(m_Path.c_str(), O_RDWR | O_CLOEXEC);
		if (fd < 0)
			return false;
		bool found = false;
		v4l2_frmsizeenum size = {};
		size.pixel_format = V4L2_PIX_FMT_YUYV;
		// Sizes are asked for by rising index until one fits or the driver refuses the index. A
		// discrete entry must match exactly; a stepwise or continuous one is tested as a range.
		for (size.index = 0; !found && Ioctl(fd, VIDIOC_ENUM_FRAMESIZES, &size) == 0; ++size.index)
		{
			if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE)
				found = (int)size.discrete.width == width && (int)size.discrete.height == height;
			else
				found = width >= (int)size.stepwise.min_width && width <= (int)size.stepwise.max_width &&
					height >= (int)size.stepwise.min_height && height <= (int)size.stepwise.max_height;
		}
		close(fd);
		return found;
	}

	void DefaultSize(int& width, int& height) const override
	{
		width = 640;
		height = 480;
	}

	bool Start(int width, int height) override
	{
		Stop();
		// Non-blocking, so that taking a buffer never hangs; ReadFrame does its waiting in poll,
		// with a time limit.
		m_FD = open(m_Path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
		if (m_FD < 0)
			return false;
		v4l2_format format = {};
		format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
		format.fmt.pix.width = (unsigned)width;
		format.fmt.pix.height = (unsigned)height;
		format.fmt.pix.pixelformat = V4L2_PIX_FMT_YUYV;
		format.fmt.pix.field = V4L2_FIELD_NONE;
		// The driver may pick another size; the pictures say which.
		if (Ioctl(m_FD, VIDIOC_S_FMT, &format) < 0 || format.fmt.pix.pixelformat != V4L2_PIX_FMT_YUYV ||
			format.fmt.pix.width == 0 || format.fmt.pix.height == 0 || format.fmt.pix.bytesperline < format.fmt.pix.width * 2)
			return Fail();
		m_Width = (int)format.fmt.pix.width;
		m_Height = (int)format.fmt.pix.height;
		m_RowBytes = format.fmt.pix.bytesperline;
		v4l2_requestbuffers request = {};
		request.count = kBufferCount;
		request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
		request.memory = V4L2_MEMORY_MMAP;
		// The driver may grant a different number of buffers than requested, so the loop below
		// goes by the count it wrote back.
		if (Ioctl(m_FD, VIDIOC_REQBUFS, &request) < 0 || request.count == 0)
			return Fail();
		for (unsigned i = 0; i < request.count; ++i)
		{
			v4l2_buffer buffer = {};
			buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
			buffer.memory = V4L2_MEMORY_MMAP;
			buffer.index = i;
			if (Ioctl(m_FD, VIDIOC_QUERYBUF, &buffer) < 0)
				return Fail();
			void* memory = mmap(nullptr, buffer.length, PROT_READ | PROT_WRITE, MAP_SHARED, m_FD, buffer.m.offset);
			if (memory == MAP_FAILED)
				return Fail();
			// Recorded before the buffer is queued, so that Fail unmaps it if queueing goes wrong.
			// The position in the list equals the driver's buffer index, which ReadFrame relies
			// on.
			m_Buffers.push_back({ memory, buffer.length });
			if (Ioctl(m_FD, VIDIOC_QBUF, &buffer) < 0)
				return Fail();
		}
		v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
		if (Ioctl(m_FD, VIDIOC_STREAMON, &type) < 0)
			return Fail();
		return true;
	}

	std::shared_ptr<CVPixelBuffer> ReadFrame() override
	{
		if (m_FD < 0)
			return nullptr;
		// The time limit lets the capture thread notice a stop even when the camera delivers
		// nothing.
		pollfd wait = { m_FD, POLLIN, 0 };
		if (poll(&wait, 1, kWaitMilliseconds) <= 0)
			return nullptr;
		v4l2_buffer buffer = {};
		buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
		buffer.memory = V4L2_MEMORY_MMAP;
		if (Ioctl(m_FD, VIDIOC_DQBUF, &buffer) < 0)
			return nullptr;
		// The last row may come without its padding. With 640x480 pictures and rows of 1312 bytes,
		// the least accepted is 1312 * 479 + 1280 = 629728 bytes.
		std::shared_ptr<CVPixelBuffer> picture;
		// A buffer shorter than the picture it should hold is dropped.
		if (buffer.index < m_Buffers.size() && buffer.bytesused >= (size_t)m_RowBytes * (m_Height - 1) + (size_t)m_Width * 2 &&
			buffer.bytesused <= m_Buffers[buffer.index].length)
		{
			picture = std::make_shared<CVPixelBuffer>(m_Width, m_Height);
			ConvertYUYVToBGRA(static_cast<const uint8_t*>(m_Buffers[buffer.index].memory), m_RowBytes,
				picture->GetBaseAddress(), picture->GetBytesPerRow(), m_Width, m_Height);
		}
		// Dropped pictures give their buffer back too, or the driver would run out of buffers to
		// fill. This has to follow the conversion, because the driver may overwrite the memory
		// from here on.
		Ioctl(m_FD, VIDIOC_QBUF, &buffer);
		return picture;
	}

	// Does nothing when already closed, so Start, Fail and the destructor can call it freely.
	void Stop() override
	{
		if (m_FD < 0)
			return;
		v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
		Ioctl(m_FD, VIDIOC_STREAMOFF, &type);
		for (const Mapping& m : m_Buffers)
			munmap(m.memory, m.length);
		m_Buffers.clear();
		close(m_FD);
		m_FD = -1;
	}

private:
	struct Mapping
	{
		void* memory;
		size_t length;
	};

	bool Fail()
	{
		Stop();
		return false;
	}

	std::string m_Path;
	int m_FD = -1;
	int m_Width = 0, m_Height = 0;
	unsigned m_RowBytes = 0;
	std::vector<Mapping> m_Buffers;
};
}

// The factors are scaled by 256, and adding 128 before the shift rounds to nearest. Y 81, Cb 90,
// Cr 240 gives luma 298 * 65 = 19370 and red (19370 + 409 * 112 + 128) >> 8 = 255, while blue
// comes to -1 and is clamped to 0.
void ConvertYUYVToBGRA(const uint8_t* yuyv, size_t sourceRowBytes, uint8_t* bgra, size_t destinationRowBytes, int width, int height)
{
	for (int y = 0; y < height; ++y)
	{
		const uint8_t* in = yuyv + (size_t)y * sourceRowBytes;
		uint8_t* out = bgra + (size_t)y * destinationRowBytes;
		for (int x = 0; x < width; ++x)
		{
			// Studio-range BT.601.
			const int luma = 298 * (in[(x & ~1) * 2 + (x & 1) * 2] - 16);
			const int cb = in[(x & ~1) * 2 + 1] - 128, cr = in[(x & ~1) * 2 + 3] - 128;
			out[x * 4 + 0] = Clamp((luma + 516 * cb + 128) >> 8);
			out[x * 4 + 1] = Clamp((luma - 100 * cb - 208 * cr + 128) >> 8);
			out[x * 4 + 2] = Clamp((luma + 409 * cr + 128) >> 8);
			out[x * 4 + 3] = 255;
		}
	}
}

std::vector<AVCaptureDevice::Ref> EnumerateV4L2Cameras()
{
	std::vector<AVCaptureDevice::Ref> cameras;
	for (int n = 0; n < kMaxDevices; ++n)
	{
		const std::string path = "/dev/video" + std::to_string(n);
		int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
		// Device numbers can have gaps, so a node that does not open is skipped and the search
		// goes on.
		if (fd < 0)
			continue;
		v4l2_capability capability = {};
		const bool queried = Ioctl(fd, VIDIOC_QUERYCAP, &capability) == 0;
		close(fd);
		if (!queried)
			continue;
		// The general capabilities describe the whole physical device, device_caps just this node.
		// Without the distinction, a camera's node that captures no video could be listed as a
		// camera.
		const uint32_t caps = (capability.capabilities & V4L2_CAP_DEVICE_CAPS) ? capability.device_caps : capability.capabilities;
		if (!(caps & V4L2_CAP_VIDEO_CAPTURE) || !(caps & V4L2_CAP_STREAMING))
			continue;
		const char* card = reinterpret_cast<const char*>(capability.card);
		// The length is bounded by the field, so a name that fills it without a terminator is not
		// read past its end.
		const std::string name(card, strnlen(card, sizeof(capability.card)));
		cameras.push_back(std::make_shared<AVCaptureDevice>(name, AVCaptureDevicePositionUnspecified, std::make_shared<V4L2Source>(path)));
	}
	return cameras;
}

#pragma once
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct CAPresentedImage;

// Writes presented frames as "frame-%05d.png" (by present number) on a thread
// of its own, so that the encoding overlaps the next frames. A few frames
// may wait; past that, Write blocks until one is written. A frame's pixels are
// taken from the image, not copied, and freed once written: while the writer
// keeps up, one frame's buffer exists instead of the layer's and a copy.
class FrameWriter
{
public:
	explicit FrameWriter(std::string folder);
	~FrameWriter();   // writes what waits
	FrameWriter(const FrameWriter&) = delete;
	FrameWriter& operator=(const FrameWriter&) = delete;

	// Takes the image's pixels (it is left without them).
	void Write(CAPresentedImage& image);
	// Writes what waits and stops; false when a file could not be written. The first such
	// file is reported on the standard error with its reason; the others are only counted.
	bool Finish();
	int FramesNotWritten();

private:
	struct Frame
	{
		int number = 0, width = 0, height = 0;
		std::vector<uint8_t> rgba;
	};
	void Run();
	void WriteFile(const Frame& frame);

	static const size_t kFramesInFlight = 3;
	std::string m_Folder;
	std::mutex m_Mutex;
	std::condition_variable m_Changed;
	std::vector<Frame> m_Queued;   // in present order
	size_t m_Writing = 0;
	bool m_Stopping = false;
	int m_NotWritten = 0;
	std::thread m_Thread;
};

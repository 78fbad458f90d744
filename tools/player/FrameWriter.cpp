/*
 * Hands presented frames to one writer thread through a bounded queue. One mutex guards the queue,
 * the counts and the stop flag, and one condition variable signals both room in the queue and work
 * to do. Finish lets the writer empty the queue, joins it and tells whether every file was
 * written.
 */
#include "tools/player/FrameWriter.h"
#include "Runtime/Misc/ScreenshotPNG.h"
#include "Platform/QuartzCore/CALayer.h"
#include <cstdio>
#include <utility>

FrameWriter::FrameWriter(std::string folder) : m_Folder(std::move(folder))
{
	m_Thread = std::thread([this] { Run(); });
}

FrameWriter::~FrameWriter()
{
	Finish();
}

void FrameWriter::Write(CAPresentedImage& image)
{
	Frame frame;
	frame.number = image.number;
	frame.width = image.width;
	frame.height = image.height;
	frame.rgba = std::move(image.rgba);
	image.rgba.clear();
	std::unique_lock<std::mutex> lock(m_Mutex);
	// A frame being written still counts, so two waiting and one in writing make the limit of
	// three and block the caller.
	m_Changed.wait(lock, [this] { return m_Queued.size() + m_Writing < kFramesInFlight; });
	m_Queued.push_back(std::move(frame));
	m_Changed.notify_all();
}

bool FrameWriter::Finish()
{
	{
		std::lock_guard<std::mutex> lock(m_Mutex);
		m_Stopping = true;
		m_Changed.notify_all();
	}
	if (m_Thread.joinable())
		m_Thread.join();
	return FramesNotWritten() == 0;
}

int FrameWriter::FramesNotWritten()
{
	std::lock_guard<std::mutex> lock(m_Mutex);
	return m_NotWritten;
}

void FrameWriter::Run()
{
	std::unique_lock<std::mutex> lock(m_Mutex);
	for (;;)
	{
		m_Changed.wait(lock, [this] { return !m_Queued.empty() || m_Stopping; });
		// Stopping ends the loop only once the queue is empty, so waiting frames are still
		// written.
		if (m_Queued.empty())
			return;
		Frame frame = std::move(m_Queued.front());
		m_Queued.erase(m_Queued.begin());
		++m_Writing;
		// WriteFile locks this mutex itself on failure, and Write must be able to queue during the
		// encoding.
		lock.unlock();
		WriteFile(frame);
		frame = Frame();
		lock.lock();
		--m_Writing;
		m_Changed.notify_all();
	}
}

void FrameWriter::WriteFile(const Frame& frame)
{
	char name[32];
	std::snprintf(name, sizeof(name), "/frame-%05d.png", frame.number);
	std::string path = m_Folder + name;
	std::string why;
	if (SaveRGBAAsPNG(path, frame.width, frame.height, frame.rgba.data(), &why))
		return;
	std::lock_guard<std::mutex> lock(m_Mutex);
	// A full disk fails every later frame too: one line, and the count at the end.
	if (m_NotWritten++ == 0)
		std::fprintf(stderr, "orvex-player: cannot write the frame %s: %s (later frames that fail are counted at the end)\n",
			path.c_str(), why.c_str());
}

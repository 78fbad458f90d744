#pragma once
// The host's movie decoding: a container read from a file, a web address or
// bytes in memory, its first video stream decoded picture by picture and
// scaled into RGBA pixels on request.

#include <cstddef>
#include <cstdint>
#include <string>

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct AVIOContext;
struct SwsContext;

class MovieDecoder
{
public:
	// Pictures larger than this on either side are refused before they are decoded.
	static const int kMaxSide = 8192;

	MovieDecoder();
	~MovieDecoder();
	MovieDecoder(const MovieDecoder&) = delete;
	MovieDecoder& operator=(const MovieDecoder&) = delete;

	// A path, a file URL or an http(s) URL. False with a description on failure.
	bool Open(const std::string& url, std::string& error);
	// The bytes must outlive the decoder.
	bool OpenMemory(const uint8_t* data, size_t size, std::string& error);
	void Close();

	int GetWidth() const { return m_Width; }
	int GetHeight() const { return m_Height; }

	// Decodes the next picture: false at the end of the movie or when the
	// rest does not decode (then the description says why).
	bool NextFrame(std::string& error);
	// Seconds of the current picture from the movie's start, and how long it shows.
	double GetFrameTime() const { return m_FrameTime; }
	double GetFrameDuration() const { return m_FrameDuration; }
	int GetFrameWidth() const;
	int GetFrameHeight() const;
	// Scales the current picture into RGBA rows (top row first).
	bool ScaleFrame(uint8_t* rgba, int stride, int width, int height);

private:
	bool OpenInput(const char* url, const char* protocols, std::string& error);
	bool OpenVideoStream(std::string& error);
	bool ReceiveFrame(std::string& error, bool& done);
	void FailWith(std::string& error, const char* what, int code);

	AVFormatContext* m_Format = nullptr;
	AVCodecContext* m_Codec = nullptr;
	AVFrame* m_Frame = nullptr;
	AVPacket* m_Packet = nullptr;
	AVIOContext* m_MemoryIO = nullptr;
	SwsContext* m_Scaler = nullptr;
	int m_Stream = -1;
	int m_Width = 0, m_Height = 0;
	double m_TimeBase = 0.0;
	double m_DefaultDuration = 0.0;
	double m_FrameTime = 0.0, m_FrameDuration = 0.0;
	double m_StartTime = 0.0;
	bool m_HasStartTime = false;
	bool m_HasFrame = false;
	bool m_Draining = false;

	struct MemorySource
	{
		const uint8_t* data;
		size_t size;
		size_t position;
	} m_Memory = {};
};

/*
 * Reads a movie container through FFmpeg and turns its video stream into RGBA pictures. Both ways
 * of opening close what was open before, then share one path that opens the container under a
 * protocol whitelist, picks the stream and sets up its codec. NextFrame then feeds packets to the
 * codec until a picture comes out, and that picture stays in m_Frame together with its time and
 * duration. ScaleFrame converts this same picture, so it needs a successful NextFrame first.
 */
#include "Platform/MediaPlayer/MovieDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>
#include <mutex>

namespace
{
const int kIOBufferSize = 4096;

bool HasPrefix(const std::string& text, const char* prefix)
{
	return text.compare(0, std::strlen(prefix), prefix) == 0;
}

bool IsAcceptedSide(int side) { return side > 0 && side <= MovieDecoder::kMaxSide; }
}

MovieDecoder::MovieDecoder()
{
	// Failures come back as descriptions; the libraries' own console lines stay out.
	static std::once_flag quiet;
	std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
}
MovieDecoder::~MovieDecoder() { Close(); }

void MovieDecoder::Close()
{
	// Each of these calls accepts null, so Close also works on a decoder that was opened halfway
	// or not at all. The container goes before the memory IO that it reads through.
	sws_freeContext(m_Scaler);
	m_Scaler = nullptr;
	av_frame_free(&m_Frame);
	av_packet_free(&m_Packet);
	avcodec_free_context(&m_Codec);
	avformat_close_input(&m_Format);
	if (m_MemoryIO)
	{
		// Freed through the context, because libavformat may have replaced the buffer that
		// OpenMemory allocated, and avio_context_free leaves the buffer alone.
		av_freep(&m_MemoryIO->buffer);
		avio_context_free(&m_MemoryIO);
	}
	m_Stream = -1;
	m_Width = m_Height = 0;
	m_HasFrame = m_Draining = m_HasStartTime = false;
	m_FrameTime = m_FrameDuration = 0.0;
}

void MovieDecoder::FailWith(std::string& error, const char* what, int code)
{
	// Codes of zero and above add nothing; a negative one appends FFmpeg's own reason in brackets,
	// so callers can rely on the start of the text only.
	error = what;
	if (code < 0)
	{
		char text[AV_ERROR_MAX_STRING_SIZE] = {};
		av_strerror(code, text, sizeof(text));
		error += std::string(" (") + text + ")";
	}
}

bool MovieDecoder::Open(const std::string& url, std::string& error)
{
	Close();
	// Only the protocols of the address's own kind may be opened, also by
	// playlists and other containers that name further addresses.
	if (HasPrefix(url, "http://") || HasPrefix(url, "https://"))
		return OpenInput(url.c_str(), "http,https,tcp,tls", error);
	std::string path = url;
	if (HasPrefix(url, "file://"))
	{
		path = url.substr(7);
		if (HasPrefix(path, "localhost/"))
			path = path.substr(9);
	}
	else if (url.find("://") != std::string::npos)
	{
		error = "The movie's address is not a file or a web address.";
		return false;
	}
	if (path.empty())
	{
		error = "The movie has no address.";
		return false;
	}
	// The explicit "file:" keeps a path that contains a colon from being taken for a protocol
	// name.
	return OpenInput(("file:" + path).c_str(), "file", error);
}

bool MovieDecoder::OpenMemory(const uint8_t* data, size_t size, std::string& error)
{
	Close();
	// The bytes are not copied. The callbacks below receive the address of this member, so it has
	// to be set before the container is opened.
	m_Memory = MemorySource{ data, size, 0 };
	uint8_t* buffer = static_cast<uint8_t*>(av_malloc(kIOBufferSize));
	if (!buffer)
	{
		error = "Out of memory.";
		return false;
	}
	// With 5000 bytes and a capacity of 4096, the calls return 4096, then 904, then AVERROR_EOF.
	// The subtraction cannot wrap, since neither callback moves the position past the size.
	auto read = [](void* opaque, uint8_t* out, int capacity) -> int {
		MemorySource& m = *static_cast<MemorySource*>(opaque);
		const size_t count = std::min((size_t)capacity, m.size - m.position);
		if (count == 0)
			return AVERROR_EOF;
		std::memcpy(out, m.data + m.position, count);
		m.position += count;
		return (int)count;
	};
	// AVSEEK_SIZE asks for the length and moves nothing. A target equal to the size is allowed,
	// and the next read then reports the end; a refused seek leaves the position as it was.
	auto seek = [](void* opaque, int64_t offset, int whence) -> int64_t {
		MemorySource& m = *static_cast<MemorySource*>(opaque);
		whence &= ~AVSEEK_FORCE;
		if (whence == AVSEEK_SIZE)
			return (int64_t)m.size;
		int64_t base = whence == SEEK_CUR ? (int64_t)m.position : whence == SEEK_END ? (int64_t)m.size : 0;
		if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END)
			return AVERROR(EINVAL);
		const int64_t target = base + offset;
		if (target < 0 || target > (int64_t)m.size)
			return AVERROR(EINVAL);
		m.position = (size_t)target;
		return target;
	};
	m_MemoryIO = avio_alloc_context(buffer, kIOBufferSize, 0, &m_Memory, read, nullptr, seek);
	if (!m_MemoryIO)
	{
		// The buffer passes to the IO context only when that exists, so here it must be freed by
		// hand.
		av_free(buffer);
		error = "Out of memory.";
		return false;
	}
	m_Format = avformat_alloc_context();
	if (!m_Format)
	{
		error = "Out of memory.";
		return false;
	}
	m_Format->pb = m_MemoryIO;
	// With this flag, closing the container leaves pb alone, and Close frees it separately.
	m_Format->flags |= AVFMT_FLAG_CUSTOM_IO;
	// Bytes in memory may name no further input at all.
	return OpenInput("", "none", error);
}

bool MovieDecoder::OpenInput(const char* url, const char* protocols, std::string& error)
{
	AVDictionary* options = nullptr;
	av_dict_set(&options, "protocol_whitelist", protocols, 0);
	// m_Format is null for an address, and FFmpeg allocates it; for memory it already carries the
	// custom IO. Options that were not consumed stay in the dictionary, which is freed on either
	// outcome.
	const int result = avformat_open_input(&m_Format, url, nullptr, &options);
	av_dict_free(&options);
	if (result < 0)
	{
		// A failed open frees the context (and leaves custom IO to us).
		m_Format = nullptr;
		FailWith(error, "The movie could not be opened.", result);
		return false;
	}
	if (!OpenVideoStream(error))
	{
		Close();
		return false;
	}
	return true;
}

bool MovieDecoder::OpenVideoStream(std::string& error)
{
	int result = avformat_find_stream_info(m_Format, nullptr);
	if (result < 0)
	{
		FailWith(error, "The movie's streams could not be read.", result);
		return false;
	}
	const AVCodec* decoder = nullptr;
	m_Stream = av_find_best_stream(m_Format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
	if (m_Stream < 0 || !decoder)
	{
		error = m_Stream < 0 ? "The movie has no video track." : "The movie's video format is not supported.";
		return false;
	}
	const AVStream* stream = m_Format->streams[m_Stream];
	const AVCodecParameters* parameters = stream->codecpar;
	if (!IsAcceptedSide(parameters->width) || !IsAcceptedSide(parameters->height))
	{
		error = "The movie's picture size is not supported.";
		return false;
	}
	m_Codec = avcodec_alloc_context3(decoder);
	m_Frame = av_frame_alloc();
	m_Packet = av_packet_alloc();
	if (!m_Codec || !m_Frame || !m_Packet)
	{
		error = "Out of memory.";
		return false;
	}
	result = avcodec_parameters_to_context(m_Codec, parameters);
	if (result >= 0)
	{
		m_Codec->thread_count = 1;
		// The limit is 8192 * 8192 = 67108864 pixels, an area only: 16384 by 4096 has the same
		// area, which is why ReceiveFrame checks each side again.
		m_Codec->max_pixels = (int64_t)kMaxSide * kMaxSide;
		result = avcodec_open2(m_Codec, decoder, nullptr);
	}
	if (result < 0)
	{
		FailWith(error, "The movie's video could not be decoded.", result);
		return false;
	}
	m_Width = parameters->width;
	m_Height = parameters->height;
	m_TimeBase = av_q2d(stream->time_base);
	// The average rate is preferred. A rate of 10/1 is inverted to 0.1 seconds per picture;
	// without a usable rate, or at ten seconds and more, 1/30 is taken.
	AVRational rate = stream->avg_frame_rate.num > 0 && stream->avg_frame_rate.den > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
	m_DefaultDuration = rate.num > 0 && rate.den > 0 ? av_q2d(av_inv_q(rate)) : 1.0 / 30.0;
	if (!(m_DefaultDuration > 0.0 && m_DefaultDuration < 10.0))
		m_DefaultDuration = 1.0 / 30.0;
	return true;
}

bool MovieDecoder::NextFrame(std::string& error)
{
	error.clear();
	if (!m_Codec)
		return false;
	bool done = false;
	while (!done)
	{
		// Asked before reading on, because the codec may still hold pictures from earlier packets.
		if (ReceiveFrame(error, done))
			return true;
		if (done)
			break;
		// The decoder wants more: the next packet of the video stream, or the end.
		const int read = av_read_frame(m_Format, m_Packet);
		int sent;
		if (read < 0)
		{
			// The first failed read sends the codec a null packet, which makes it hand out the
			// pictures it held back. A second one ends the loop.
			if (m_Draining)
				return false;
			m_Draining = true;
			sent = avcodec_send_packet(m_Codec, nullptr);
		}
		else
		{
			sent = m_Packet->stream_index == m_Stream ? avcodec_send_packet(m_Codec, m_Packet) : 0;
			av_packet_unref(m_Packet);
		}
		// A damaged packet is skipped; the decoder goes on with the next.
		if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_INVALIDDATA && sent != AVERROR_EOF)
		{
			FailWith(error, "The movie's video could not be decoded.", sent);
			return false;
		}
	}
	return false;
}

// True means that m_Frame holds a picture with its time set. False with done unset asks for
// another packet; false with done set means the end or an error.
bool MovieDecoder::ReceiveFrame(std::string& error, bool& done)
{
	for (;;)
	{
		const int result = avcodec_receive_frame(m_Codec, m_Frame);
		if (result == AVERROR(EAGAIN))
			return false;
		if (result == AVERROR_EOF)
		{
			done = true;
			return false;
		}
		if (result < 0)
		{
			if (result == AVERROR_INVALIDDATA)
				continue;
			FailWith(error, "The movie's video could not be decoded.", result);
			done = true;
			return false;
		}
		if (!IsAcceptedSide(m_Frame->width) || !IsAcceptedSide(m_Frame->height) || m_Frame->format < 0)
		{
			av_frame_unref(m_Frame);
			continue;
		}
		const int64_t pts = m_Frame->best_effort_timestamp;
		// Without a timestamp a picture follows its predecessor: one at 0.3 lasting 0.1 puts the
		// next at 0.4.
		double time = m_HasFrame ? m_FrameTime + m_FrameDuration : 0.0;
		if (pts != AV_NOPTS_VALUE)
		{
			const double seconds = (double)pts * m_TimeBase;
			if (!m_HasStartTime)
			{
				// The first timestamp becomes time zero, so stamps of 5.0 and 5.1 seconds give 0.0
				// and 0.1.
				m_StartTime = seconds;
				m_HasStartTime = true;
			}
			// Pictures never go back in time: a late one shows at once.
			time = std::max(seconds - m_StartTime, m_HasFrame ? m_FrameTime : 0.0);
		}
		const double duration = m_Frame->pkt_duration > 0 ? (double)m_Frame->pkt_duration * m_TimeBase : m_DefaultDuration;
		m_FrameTime = time;
		m_FrameDuration = duration > 0.0 && duration < 10.0 ? duration : m_DefaultDuration;
		m_HasFrame = true;
		return true;
	}
}

// The size of the decoded picture itself, which may differ from the container's size in GetWidth
// and GetHeight.
int MovieDecoder::GetFrameWidth() const { return m_HasFrame ? m_Frame->width : 0; }
int MovieDecoder::GetFrameHeight() const { return m_HasFrame ? m_Frame->height : 0; }

bool MovieDecoder::ScaleFrame(uint8_t* rgba, int stride, int width, int height)
{
	if (!m_HasFrame || !rgba || width <= 0 || height <= 0 || stride < width * 4)
		return false;
	const AVPixelFormat format = (AVPixelFormat)m_Frame->format;
	if (!sws_isSupportedInput(format))
		return false;
	// Returns the same scaler while sizes and format stay the same; otherwise it frees the old
	// one, so the result must replace m_Scaler even when it is null.
	m_Scaler = sws_getCachedContext(m_Scaler, m_Frame->width, m_Frame->height, format,
		width, height, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
	if (!m_Scaler)
		return false;
	uint8_t* planes[4] = { rgba, nullptr, nullptr, nullptr };
	int strides[4] = { stride, 0, 0, 0 };
	return sws_scale(m_Scaler, m_Frame->data, m_Frame->linesize, 0, m_Frame->height, planes, strides) == height;
}

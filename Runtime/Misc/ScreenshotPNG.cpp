#include "Runtime/Misc/ScreenshotPNG.h"

#include <png.h>
#include <unistd.h>
#include <zlib.h>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace
{
struct FileCloser
{
	void operator()(std::FILE* f) const { std::fclose(f); }
};

// libpng's own handlers print their message ("Write Error") on the standard error: the caller
// reports a failed file itself, once, with the system's reason.
void ReportNothing(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void IgnoreWarning(png_structp, png_const_charp) {}

// libpng reports errors by a long jump: nothing with a destructor may live
// in this frame.
bool WriteRows(png_structp png, png_infop info, std::FILE* file, int width, int height, const uint8_t* rgbaBottomUp)
{
	if (setjmp(png_jmpbuf(png)))
		return false;
	png_init_io(png, file);
	// Frames are mostly flat colour: no filter and the fastest level keep the
	// file as small as the default filters do, in a third of the time.
	png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
	png_set_compression_level(png, Z_BEST_SPEED);
	png_set_IHDR(png, info, (png_uint_32)width, (png_uint_32)height, 8, PNG_COLOR_TYPE_RGB,
		PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
	png_write_info(png, info);
	// The rows hold RGBA: libpng drops the fourth byte while it writes.
	png_set_filler(png, 0, PNG_FILLER_AFTER);
	const size_t stride = (size_t)width * 4;
	for (int row = height - 1; row >= 0; --row)
		png_write_row(png, rgbaBottomUp + stride * row);
	png_write_end(png, info);
	return true;
}
}

bool SaveRGBAAsPNG(const std::string& path, int width, int height, const uint8_t* rgbaBottomUp, std::string* why)
{
	if (width <= 0 || height <= 0 || !rgbaBottomUp)
	{
		if (why)
			*why = "no pixels";
		return false;
	}
	// The first failing step's reason, before later clean-up calls change errno.
	int failure = 0;
	auto noteFailure = [&failure] {
		if (failure == 0)
			failure = errno ? errno : EIO;
	};
	// Written beside the file and renamed over it: a reader, or another process writing
	// the same name, never sees half an image, and a failed write leaves the old file.
	static std::atomic<unsigned> s_Written{ 0 };
	const std::string staging = path + ".partial-" + std::to_string(::getpid()) + "-" + std::to_string(s_Written++);
	errno = 0;
	std::unique_ptr<std::FILE, FileCloser> file(std::fopen(staging.c_str(), "wb"));
	bool ok = file != nullptr;
	if (ok)
	{
		png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, ReportNothing, IgnoreWarning);
		png_infop info = png ? png_create_info_struct(png) : nullptr;
		ok = info && WriteRows(png, info, file.get(), width, height, rgbaBottomUp);
		if (!ok)
			noteFailure();
		png_destroy_write_struct(&png, info ? &info : nullptr);
		ok = std::fclose(file.release()) == 0 && ok;
	}
	ok = ok && std::rename(staging.c_str(), path.c_str()) == 0;
	if (!ok)
	{
		noteFailure();
		std::remove(staging.c_str());
		if (why)
			*why = std::strerror(failure);
	}
	return ok;
}

bool LoadPNGAsRGBA(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgba)
{
	png_image image = {};
	image.version = PNG_IMAGE_VERSION;
	if (!png_image_begin_read_from_file(&image, path.c_str()))
		return false;
	image.format = PNG_FORMAT_RGBA;
	rgba.resize(PNG_IMAGE_SIZE(image));
	if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr))
	{
		png_image_free(&image);
		return false;
	}
	width = (int)image.width;
	height = (int)image.height;
	return true;
}

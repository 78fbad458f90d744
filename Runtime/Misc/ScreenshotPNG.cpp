#include "Runtime/Misc/ScreenshotPNG.h"
#include <png.h>
#include <cstdio>
#include <memory>

namespace
{
struct FileCloser
{
	void operator()(FILE* f) const { if (f) std::fclose(f); }
};
typedef std::unique_ptr<FILE, FileCloser> FilePtr;
}

bool SaveRGBAAsPNG(const std::string& path, int width, int height, const uint8_t* rgbaBottomUp)
{
	if (width <= 0 || height <= 0 || !rgbaBottomUp)
		return false;
	FilePtr file(std::fopen(path.c_str(), "wb"));
	if (!file)
		return false;
	png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
	png_infop info = png ? png_create_info_struct(png) : nullptr;
	if (!info)
	{
		png_destroy_write_struct(&png, nullptr);
		return false;
	}
	std::vector<uint8_t> row((size_t)width * 3);
	if (setjmp(png_jmpbuf(png)))
	{
		png_destroy_write_struct(&png, &info);
		return false;
	}
	png_init_io(png, file.get());
	png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
		PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
	png_write_info(png, info);
	for (int y = height - 1; y >= 0; --y)
	{
		const uint8_t* src = rgbaBottomUp + (size_t)y * width * 4;
		for (int x = 0; x < width; ++x)
		{
			row[x * 3 + 0] = src[x * 4 + 0];
			row[x * 3 + 1] = src[x * 4 + 1];
			row[x * 3 + 2] = src[x * 4 + 2];
		}
		png_write_row(png, row.data());
	}
	png_write_end(png, nullptr);
	png_destroy_write_struct(&png, &info);
	return std::fflush(file.get()) == 0;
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

#include "Runtime/Misc/ScreenshotPNG.h"

#include <png.h>

#include "Runtime/Graphics/Image/Image.h"
#include "Runtime/Graphics/Image/TextureFormat.h"

bool SaveRGBAAsPNG(const std::string& path, int width, int height, const uint8_t* rgbaBottomUp)
{
	if (width <= 0 || height <= 0 || !rgbaBottomUp)
		return false;
	ImageReference captured(width, height, width * 4, kTexFormatRGBA32, const_cast<uint8_t*>(rgbaBottomUp));
	Image rgb(width, height, kTexFormatRGB24);
	BlitImage(rgb, captured);
	return rgb.SaveAsPNG(path.c_str());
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

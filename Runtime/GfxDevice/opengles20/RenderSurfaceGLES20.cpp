/*
 * Moves pixels between memory, GL textures and framebuffers on OpenGL ES 2. An upload first picks
 * a format the device accepts, then walks the stored levels, converting or decoding each into a
 * scratch buffer where needed before GL gets it. Render surfaces hold a texture or a renderbuffer
 * with its size and format, and SetRenderTargetsES2 attaches a color and depth pair to a
 * framebuffer the caller supplies. RenderTargetStateES2 remembers the current pair, and the
 * release and grab paths depend on it matching what GL has bound. Texture work binds on unit 0
 * through the device, so these calls replace whatever was bound there.
 */
#include "Runtime/GfxDevice/opengles20/RenderSurfaceGLES20.h"
#include "Runtime/GfxDevice/GLESCommon.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Image/Image.h"
#include "Runtime/Graphics/Image/PVRTCDecompressor.h"
#include "Runtime/Graphics/Image/TextureFormat.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
// Zeros read as "no GL format": callers test internalFormat for being below 1, and a fallback of 0
// makes ChooseUploadFormatES2 settle on RGBA32.
const GLTextureFormatES2 kNoFormat = { 0, 0, 0, 0 };

// Each row gives the GL internal format, the pixel format, the component type and the engine
// format to convert to instead. An internal format of 0 or -1 marks a format that cannot be
// uploaded as it is. Compressed rows carry -1 for pixel format and type because
// glCompressedTexImage2D takes only the internal format.
GLTextureFormatES2 FormatRow(int format)
{
	switch (format)
	{
	case kTexFormatAlpha8: return { GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 0 };
	case kTexFormatARGB4444: return { GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 0 };
	case kTexFormatRGB24: return { GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, 0 };
	case kTexFormatRGBA32: return { GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 0 };
	// ES 2 has no alpha-first byte layout, so these pixels are reordered into RGBA32 before the
	// upload.
	case kTexFormatARGB32: return { -1, -1, -1, kTexFormatRGBA32 };
	case kTexFormatARGBFloat: return { 0, 0, 0, kTexFormatRGBA32 };
	case kTexFormatRGB565: return { GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 0 };
	case kTexFormatBGR24: return { -1, -1, -1, kTexFormatRGB24 };
	case kTexFormatAlpha16: return { -1, -1, -1, kTexFormatAlpha8 };
	case kTexFormatDXT1: return { GL_COMPRESSED_RGB_S3TC_DXT1_EXT, -1, -1, 0 };
	case kTexFormatDXT3: return { 0x83F2 /* GL_COMPRESSED_RGBA_S3TC_DXT3_EXT */, -1, -1, 0 };
	case kTexFormatDXT5: return { 0x83F3 /* GL_COMPRESSED_RGBA_S3TC_DXT5_EXT */, -1, -1, 0 };
	case kTexFormatPVRTC2RGB: return { GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, -1, -1, 0 };
	case kTexFormatPVRTC2RGBA: return { GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, -1, -1, 0 };
	case kTexFormatPVRTC4RGB: return { GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, -1, -1, 0 };
	case kTexFormatPVRTC4RGBA: return { GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, -1, -1, 0 };
	case kTexFormatETC1RGB: return { GL_ETC1_RGB8_OES, -1, -1, 0 };
	// The -1 keeps ChooseUploadFormatES2 from returning an ATC format even if the caps table lists
	// it as supported; the fallback of 0 then leads to RGBA32.
	case kTexFormatATCRGB:
	case kTexFormatATCRGBA: return { -1, -1, -1, 0 };
	case kTexFormatBGRA32: return { GL_RGBA, GL_BGRA_EXT, GL_UNSIGNED_BYTE, 0 };
	default: return kNoFormat;
	}
}

// The table has static storage, so the returned pointer stays valid for the whole run.
const GLTextureFormatES2* BuildTable()
{
	static GLTextureFormatES2 table[kTexFormatTotalCount];
	for (int i = 0; i < kTexFormatTotalCount; ++i)
		table[i] = FormatRow(i);
	return table;
}

// The conversions the blitter does not make (float and 16-bit alpha sources),
// pixel by pixel into RGBA32, RGB24 or Alpha8.
void ConvertPixelsDirectly(const uint8_t* from, int fromFormat, uint8_t* to, int toFormat, int count)
{
	for (int i = 0; i < count; ++i)
	{
		// Starts as opaque black, so a source without color, such as Alpha16, gives black with its
		// own alpha, and a source format without a case below gives plain opaque black.
		uint8_t rgba[4] = { 0, 0, 0, 255 };
		const uint8_t* p = from + i * GetBytesFromTextureFormat(fromFormat);
		switch (fromFormat)
		{
		// Keeps the second byte, which is the high one in little-endian data: 0xAB40 becomes 0xAB.
		case kTexFormatAlpha16: rgba[3] = p[1]; break;
		case kTexFormatARGBFloat:
		{
			float argb[4];
			// Copied out rather than read through a float pointer, since the source bytes need not
			// be aligned for floats.
			std::memcpy(argb, p, sizeof(argb));
			// Rotates ARGB into RGBA: alpha at 0 goes to (0 + 3) % 4 = 3, red at 1 goes to 0,
			// green to 1 and blue to 2. Values outside 0 to 1 are clamped first, because the cast
			// to a byte would not keep them in range. Adding 0.5 rounds to nearest, so 0.5 gives
			// 127.5 + 0.5 = 128.
			for (int c = 0; c < 4; ++c)
				rgba[(c + 3) % 4] = (uint8_t)(std::clamp(argb[c], 0.0f, 1.0f) * 255.0f + 0.5f);
			break;
		}
		default: break;
		}
		uint8_t* q = to + i * GetBytesFromTextureFormat(toFormat);
		// The default case writes four bytes, so a target other than RGB24 or Alpha8 must use four
		// bytes per pixel.
		switch (toFormat)
		{
		case kTexFormatRGB24: std::memcpy(q, rgba, 3); break;
		case kTexFormatAlpha8: q[0] = rgba[3]; break;
		default: std::memcpy(q, rgba, 4); break;
		}
	}
}

// The range tests rely on the enum keeping the PVRTC formats, and likewise the DXT formats, next
// to each other. Null means there is no message for the format, and the caller then prints
// nothing.
const char* DecompressWarning(int format)
{
	if (format >= kTexFormatPVRTC2RGB && format <= kTexFormatPVRTC4RGBA)
		return "WARNING: PVRTC texture format is not supported, decompressing texture\n";
	if (format >= kTexFormatDXT1 && format <= kTexFormatDXT5)
		return "WARNING: DXT texture format is not supported, decompressing texture\n";
	if (format == kTexFormatETC1RGB)
		return "WARNING: ETC texture format is not supported, decompressing texture\n";
	if (format == kTexFormatATCRGB || format == kTexFormatATCRGBA)
		return "WARNING: ATC texture format is not supported, decompressing texture\n";
	return nullptr;
}

void ConvertPixels(const uint8_t* from, int fromFormat, uint8_t* to, int toFormat, int width, int height)
{
	// The blitter is used only when it accepts both formats; one unsuitable side is enough to send
	// the whole image through the per-pixel path.
	if (!IsValidForConversion(fromFormat) || !IsValidForConversion(toFormat))
	{
		ConvertPixelsDirectly(from, fromFormat, to, toFormat, width * height);
		return;
	}
	// The cast only satisfies ImageReference's pointer type; this image serves as the source of
	// the blit.
	const ImageReference source(width, height, GetRowBytesFromWidthAndFormat(width, fromFormat), fromFormat, const_cast<uint8_t*>(from));
	BlitImage(ImageReference(width, height, GetRowBytesFromWidthAndFormat(width, toFormat), toFormat, to), source);
}

}

// Uploads one level of `available` source bytes; false when GL has no format for it.
bool UploadTextureLevelES2(GLenum target, int level, int format, bool compressed, int width, int height, const uint8_t* pixels,
	size_t available)
{
	if (compressed)
	{
		int imageSize = 0;
		const int internalFormat = GetGLESUploadParamsES2(format, width, height, imageSize);
		// The lookup returns 0 for unknown formats and -1 for known ones GL cannot take, so one
		// test below 1 covers both.
		if (internalFormat < 1)
		{
			ErrorString(Format("Format not supported: %u!", (unsigned)format));
			return false;
		}
		// GL counts whole blocks where the stored level may hold fewer bytes.
		std::vector<uint8_t> padded;
		if ((size_t)imageSize > available)
		{
			// The missing tail is zero filled so that GL does not read past the source. A 4 x 4
			// PVRTC 4-bit level counts as 8 x 8 pixels, or 32 bytes; if only 8 are stored, the
			// other 24 are zeros.
			padded.assign(imageSize, 0);
			std::memcpy(padded.data(), pixels, available);
			pixels = padded.data();
		}
		// GL rejects the call unless imageSize is exactly what it computes from the format and
		// dimensions, which is why the computed size is passed and not the stored one.
		glCompressedTexImage2D(target, level, internalFormat, width, height, 0, imageSize, pixels);
		return true;
	}
	const GLTextureFormatES2& info = GetGLESTextureFormatInfoES2(format);
	if (info.internalFormat < 1)
	{
		ErrorString(Format("Format not supported: %u!", (unsigned)format));
		return false;
	}
	glTexImage2D(target, level, info.internalFormat, width, height, 0, info.format, info.type, pixels);
	return true;
}

// The pixels of one source level in the upload format: the source itself, a
// conversion, or for compressed sources the device cannot read an RGBA32
// buffer of at least 4 x 4: PVRTC decoded, other families left cleared.
const uint8_t* TextureLevelInUploadFormatES2(const uint8_t* source, int sourceFormat, int uploadFormat, bool decompress,
	int width, int height, std::vector<uint8_t>& buffer)
{
	if (decompress)
	{
		// Using assign clears whatever an earlier level left in the shared buffer. That matters
		// because a family the decoder does not handle is uploaded as this fill.
		buffer.assign((size_t)std::max(width, 4) * std::max(height, 4) * 4, 0);
		if (!DecompressPVRTC(sourceFormat, width, height, source, buffer.data()) &&
			(sourceFormat == kTexFormatDXT3 || sourceFormat == kTexFormatDXT5))
		{
			PrintToConsole("swapping DXT channels\n");
			for (size_t pixel = 0; pixel < (size_t)width * height; ++pixel)
				std::reverse(buffer.data() + pixel * 4, buffer.data() + pixel * 4 + 4);
		}
		return buffer.data();
	}
	// No copy is made here, so the result points into the caller's data. In the other cases it
	// points into the buffer and holds only until the next call that uses the same buffer.
	if (uploadFormat == sourceFormat)
		return source;
	buffer.resize((size_t)width * height * GetBytesFromTextureFormat(uploadFormat));
	ConvertPixels(source, sourceFormat, buffer.data(), uploadFormat, width, height);
	return buffer.data();
}

namespace
{
void BindOnUnitZero(GfxDevice& device, int textureID, int dimension)
{
	device.SetTexture(0, textureID, dimension);
	// Rows are packed without padding. Under GL's default alignment of 4, an RGB24 row three
	// pixels wide would be read as 12 bytes instead of 9, skewing the image.
	glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
}
}

const GLTextureFormatES2& GetGLESTextureFormatInfoES2(int format)
{
	// Built once, on the first lookup. The range check below lets callers pass an unknown format
	// and get the empty row instead of reading outside the table.
	static const GLTextureFormatES2* table = BuildTable();
	return format >= 0 && format < kTexFormatTotalCount ? table[format] : kNoFormat;
}

// Returns the format the pixels must have when they reach GL and sets both flags in every case. A
// supported format comes back unchanged. An unsupported compressed one becomes RGBA32 with
// decompress set. An unsupported plain one becomes its fallback: ARGB32 gives RGBA32 with both
// flags false.
int ChooseUploadFormatES2(int format, bool& compressed, bool& decompress)
{
	compressed = IsCompressedTextureFormat(format);
	decompress = false;
	const GLTextureFormatES2& info = GetGLESTextureFormatInfoES2(format);
	// Both sources must agree: the table says GL has a name for the format, the caps say this
	// device accepts it. The range test has to come before the caps array is indexed.
	if (info.internalFormat > 0 && format >= 0 && format < kTexFormatTotalCount && gGraphicsCaps.supportsTextureFormat[format])
		return format;
	if (compressed)
	{
		// After decoding, the data is ordinary pixels, so the upload must take the glTexImage2D
		// path.
		compressed = false;
		decompress = true;
		if (const char* warning = DecompressWarning(format))
			PrintToConsole("%s", warning);
	}
	// Compressed rows have a fallback of 0, so they end at RGBA32, the layout that
	// TextureLevelInUploadFormatES2 decodes into.
	return info.fallback > 0 ? info.fallback : kTexFormatRGBA32;
}

int GetGLESUploadParamsES2(int format, int width, int height, int& imageSize)
{
	// Partial blocks count as whole ones: 5 x 3 pixels need 2 x 1 blocks, which is 16 bytes in
	// DXT1 and 32 in DXT5.
	const int blocks = ((width + 3) / 4) * ((height + 3) / 4);
	switch (format)
	{
	case kTexFormatDXT1: case kTexFormatATCRGB: case kTexFormatETC1RGB: imageSize = blocks * 8; break;
	case kTexFormatDXT3: case kTexFormatDXT5: case kTexFormatATCRGBA: imageSize = blocks * 16; break;
	// PVRTC has a minimum stored size, 16 x 8 pixels at 2 bits and 8 x 8 at 4 bits. A 4 x 4 level
	// at 2 bits is therefore 16 * 8 * 2 / 8 = 32 bytes.
	case kTexFormatPVRTC2RGB: case kTexFormatPVRTC2RGBA: imageSize = (std::max(width, 16) * std::max(height, 8) * 2 + 7) / 8; break;
	case kTexFormatPVRTC4RGB: case kTexFormatPVRTC4RGBA: imageSize = (std::max(width, 8) * std::max(height, 8) * 4 + 7) / 8; break;
	// Uncompressed formats report a size of 0, so the size is meaningful only for block formats.
	default: imageSize = 0; break;
	}
	return GetGLESTextureFormatInfoES2(format).internalFormat;
}

void UploadTexture2DES2(GfxDevice& device, int textureID, int dimension, const uint8_t* data, size_t dataSize, int width,
	int height, int format, int mipCount, int mipsToSkip)
{
	if (dimension != kTexDim2D)
	{
		ErrorString(Format("Incorrect texture dimension! (dimension = %d)", dimension));
		return;
	}
	bool compressed = false, decompress = false;
	const int uploadFormat = ChooseUploadFormatES2(format, compressed, decompress);
	BindOnUnitZero(device, textureID, kTexDim2D);
	// At least one level remains after skipping: with 5 levels and a request to skip 9, the skip
	// is 4. A level count of 0 gives a skip of 0.
	const int skip = std::max(0, std::min(mipsToSkip, mipCount - 1));
	if (gGraphicsCaps.hasMipMaxLevel)
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL_APPLE, mipCount - 1);
	std::vector<uint8_t> buffer;
	for (int level = 0; level < mipCount; ++level)
	{
		// Levels the data does not hold are not read.
		const size_t levelSize = CalculateImageSize(width, height, format);
		if (levelSize > dataSize)
			return;
		// GL level numbers shift down by the skip, so with a skip of 2 the third stored level
		// becomes GL level 0. Levels larger than the device limit are passed over.
		if (level >= skip && width <= gGraphicsCaps.maxTextureSize && height <= gGraphicsCaps.maxTextureSize)
		{
			const uint8_t* pixels = TextureLevelInUploadFormatES2(data, format, uploadFormat, decompress, width, height, buffer);
			if (!UploadTextureLevelES2(GL_TEXTURE_2D, level - skip, uploadFormat, compressed, width, height, pixels, levelSize))
				return;
		}
		// This runs for skipped levels too, since the next level starts right after this one in
		// the data.
		data += levelSize;
		dataSize -= levelSize;
		// Each side halves on its own and stops at 1: 8 x 2 is followed by 4 x 1, 2 x 1 and 1 x 1.
		width = std::max(width / 2, 1);
		height = std::max(height / 2, 1);
	}
}

void UploadTextureSubData2DES2(GfxDevice& device, int textureID, const uint8_t* data, size_t dataSize, int mipLevel,
	int x, int y, int width, int height, int format)
{
	// Checked before anything is bound: GL gets no length for the pixels and would read past the
	// end of short data.
	if (CalculateImageSize(width, height, format) > dataSize)
		return;
	bool compressed = false, decompress = false;
	// The same choice as in the full upload, so the region arrives in the format that the
	// texture's storage was created with.
	const int uploadFormat = ChooseUploadFormatES2(format, compressed, decompress);
	BindOnUnitZero(device, textureID, kTexDim2D);
	std::vector<uint8_t> buffer;
	const uint8_t* pixels = TextureLevelInUploadFormatES2(data, format, uploadFormat, false, width, height, buffer);
	const GLTextureFormatES2& info = GetGLESTextureFormatInfoES2(uploadFormat);
	glTexSubImage2D(GL_TEXTURE_2D, mipLevel, x, y, width, height, info.format, info.type, pixels);
}

void UploadTextureCubeES2(GfxDevice& device, int textureID, const uint8_t* data, size_t dataSize, int faceDataSize,
	int size, int format, int mipCount)
{
	bool compressed = false, decompress = false;
	const int uploadFormat = ChooseUploadFormatES2(format, compressed, decompress);
	BindOnUnitZero(device, textureID, kTexDimCUBE);
	std::vector<uint8_t> buffer;
	for (int face = 0; face < 6; ++face)
	{
		// Faces lie faceDataSize apart, in GL's order of +X, -X, +Y, -Y, +Z, -Z. A negative size
		// counts as 0, which leaves every face with no bytes to read.
		const size_t faceStart = (size_t)face * std::max(faceDataSize, 0);
		// Has to come before the subtraction below, which is unsigned and would wrap to a huge
		// remainder.
		if (faceStart > dataSize)
			return;
		const uint8_t* source = data + faceStart;
		// Bounded by both the face and the end of the data: with 100 bytes and faces of 40, face 2
		// starts at 80 and has 20 left.
		size_t remaining = std::min(dataSize - faceStart, (size_t)std::max(faceDataSize, 0));
		int levelSize = size;
		for (int level = 0; level < mipCount; ++level)
		{
			const size_t bytes = CalculateImageSize(levelSize, levelSize, format);
			// Ends the whole upload, not just this face; levels and faces already sent stay in the
			// texture.
			if (bytes > remaining)
				return;
			const uint8_t* pixels = TextureLevelInUploadFormatES2(source, format, uploadFormat, decompress, levelSize, levelSize, buffer);
			if (!UploadTextureLevelES2(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, level, uploadFormat, compressed, levelSize, levelSize,
					pixels, bytes))
				return;
			source += bytes;
			remaining -= bytes;
			levelSize = std::max(levelSize / 2, 1);
		}
	}
}

// Reads a rectangle of the bound framebuffer into the image at destX, destY. It reads straight
// into the image when layout and format allow, and otherwise through an RGBA32 copy that the
// blitter converts. On false, the image is untouched.
bool ReadbackImageES2(ImageReference& image, int x, int y, int width, int height, int destX, int destY)
{
	const int format = image.GetFormat();
	int bytesPerPixel = 0;
	switch (format)
	{
	case kTexFormatAlpha8: bytesPerPixel = 1; break;
	case kTexFormatRGB24: bytesPerPixel = 3; break;
	case kTexFormatRGBA32: case kTexFormatARGB32: bytesPerPixel = 4; break;
	default: return false;
	}
	// Only what fits in the image is written.
	if (!image.GetImageData() || width <= 0 || height <= 0 || destX < 0 || destY < 0 ||
		destX + width > image.GetWidth() || destY + height > image.GetHeight())
		return false;
	glPixelStorei(GL_PACK_ALIGNMENT, 1);
	uint8_t* destination = image.GetRowPtr(destY) + destX * bytesPerPixel;
	// ES 2 cannot skip bytes between rows when reading, so a direct read needs rows exactly as
	// long as the rectangle. A 100-pixel-wide read into a 256-pixel-wide RGBA32 image has
	// 1024-byte rows against 400 and takes the copy.
	const bool tightRows = image.GetRowBytes() == width * bytesPerPixel;
	if (format == kTexFormatRGBA32 && tightRows)
	{
		glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, destination);
		return true;
	}
	const GLTextureFormatES2& info = GetGLESTextureFormatInfoES2(format);
	GLint readFormat = 0, readType = 0;
	glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_FORMAT, &readFormat);
	glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_TYPE, &readType);
	// Besides RGBA with unsigned bytes, ES 2 promises just one more format and type pair, chosen
	// by the driver, so a direct read must match it. ARGB32 has -1 in its row and so goes through
	// the copy.
	if (format != kTexFormatRGBA32 && tightRows && readFormat == info.format && readType == info.type)
	{
		glReadPixels(x, y, width, height, info.format, info.type, destination);
		return true;
	}
	// Also the route for RGBA32 whose rows are not tight; the blit then moves rows without
	// changing the format.
	std::vector<uint8_t> rgba((size_t)width * height * 4);
	glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
	BlitImage(image.ClipImage(destX, destY, width, height), ImageReference(width, height, width * 4, kTexFormatRGBA32, rgba.data()));
	return true;
}

// --- Render surfaces ---

RenderSurfaceES2* NewColorSurfaceES2(int textureID, int width, int height, unsigned flags, int format)
{
	// The range test guards the array index after it. A null result means no surface was
	// allocated, and callers have to check for it.
	if (!gGraphicsCaps.hasRenderToTexture || format < 0 || format >= kRTFormatCount || !gGraphicsCaps.supportsRenderTextureFormat[format])
		return nullptr;
	RenderSurfaceES2* surface = new RenderSurfaceES2();
	surface->textureID = textureID;
	surface->width = width;
	surface->height = height;
	surface->isColor = true;
	surface->format = format;
	surface->flags = flags;
	return surface;
}

RenderSurfaceES2* NewDepthSurfaceES2(int textureID, int width, int height, int depthFormat)
{
	if (!gGraphicsCaps.hasRenderToTexture)
		return nullptr;
	RenderSurfaceES2* surface = new RenderSurfaceES2();
	surface->textureID = textureID;
	surface->width = width;
	surface->height = height;
	// Here the field holds a depth format, while in color surfaces it holds a render texture
	// format; the two enums must not be compared with each other.
	surface->format = depthFormat;
	return surface;
}

void ColorSurfacePixelFormatES2(int format, unsigned& glFormat, unsigned& type)
{
	// Formats without a case below get 8 bits per channel. One glFormat is enough because ES 2
	// wants the internal format and the pixel format of a texture to be equal.
	glFormat = GL_RGBA;
	type = GL_UNSIGNED_BYTE;
	if (format == kRTFormatRGB565)
		glFormat = GL_RGB, type = GL_UNSIGNED_SHORT_5_6_5;
	else if (format == kRTFormatARGB4444)
		type = GL_UNSIGNED_SHORT_4_4_4_4;
	else if (format == kRTFormatARGB1555)
		type = GL_UNSIGNED_SHORT_5_5_5_1;
}

void AllocateColorTexture2DES2(GfxDevice& device, int textureID, int width, int height, unsigned glFormat, unsigned type)
{
	device.SetTexture(0, textureID, kTexDim2D);
	// ES 2 treats a texture whose sides are not powers of two, such as 1280 x 720, as incomplete
	// unless it clamps to the edge and uses a filter without mipmaps.
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
	// Null pixels allocate storage whose contents are undefined until something is drawn or copied
	// into it.
	glTexImage2D(GL_TEXTURE_2D, 0, glFormat, width, height, 0, glFormat, type, nullptr);
}

RenderSurfaceES2* CreateRenderColorSurfaceES2(GfxDevice& device, int textureID, int width, int height, unsigned flags, int format)
{
	RenderSurfaceES2* surface = NewColorSurfaceES2(textureID, width, height, flags, format);
	if (!surface)
		return nullptr;
	// A depth-format target gets a small renderbuffer as its color attachment instead of texture
	// storage. SetRenderTargetsES2 makes the same format test, so the two must stay in step.
	if (IsDepthRenderTextureFormat(format))
	{
		glGenRenderbuffers(1, &surface->renderBuffer);
		glBindRenderbuffer(GL_RENDERBUFFER, surface->renderBuffer);
		glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA4, width, height);
		return surface;
	}
	GLenum glFormat = GL_RGBA, type = GL_UNSIGNED_BYTE;
	ColorSurfacePixelFormatES2(format, glFormat, type);
	if (flags & kSurfaceCubeMap)
	{
		device.SetTexture(0, textureID, kTexDimCUBE);
		// All six faces need storage of the same size and format, or the cube map is incomplete.
		for (int face = 0; face < 6; ++face)
			glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, glFormat, width, height, 0, glFormat, type, nullptr);
		return surface;
	}
	AllocateColorTexture2DES2(device, textureID, width, height, glFormat, type);
	if (flags & kSurfaceMipMap)
	{
		PrintToConsole("WARNING: Render target created with mip-map chain - potential performance penalty!\n");
		// Allocates the lower levels now; SetRenderTargetsES2 regenerates them when the surface
		// stops being the color target.
		glGenerateMipmap(GL_TEXTURE_2D);
	}
	return surface;
}

RenderSurfaceES2* CreateRenderDepthSurfaceES2(GfxDevice& device, int textureID, int width, int height, int depthFormat)
{
	RenderSurfaceES2* surface = NewDepthSurfaceES2(textureID, width, height, depthFormat);
	if (!surface)
		return nullptr;
	GLenum textureFormat = GL_DEPTH_COMPONENT, type = GL_UNSIGNED_INT, renderBufferFormat = GL_DEPTH_COMPONENT16;
	// With a packed format the depth and stencil bits share one allocation, and
	// SetRenderTargetsES2 attaches it twice under this same condition.
	if (depthFormat == kDepthFormat24 && gGraphicsCaps.hasStencilInDepthTexture)
		textureFormat = GL_DEPTH_STENCIL_OES, type = GL_UNSIGNED_INT_24_8_OES, renderBufferFormat = GL_DEPTH24_STENCIL8_OES;
	else if (depthFormat == kDepthFormat24 && gGraphicsCaps.gles2.has24DepthForFBO)
		renderBufferFormat = GL_DEPTH_COMPONENT24_OES;
	// A texture ID asks for depth that shaders can sample; without one, a renderbuffer is enough.
	// With no texture and kDepthFormatNone the surface gets no storage but is still returned, and
	// it can fill the depth half of the pair that SetRenderTargetsES2 requires.
	if (textureID)
	{
		device.SetTexture(0, textureID, kTexDim2D);
		glTexImage2D(GL_TEXTURE_2D, 0, textureFormat, width, height, 0, textureFormat, type, nullptr);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
	}
	else if (depthFormat != kDepthFormatNone)
	{
		glGenRenderbuffers(1, &surface->renderBuffer);
		glBindRenderbuffer(GL_RENDERBUFFER, surface->renderBuffer);
		glRenderbufferStorage(GL_RENDERBUFFER, renderBufferFormat, width, height);
	}
	return surface;
}

static void AttachDepth(RenderSurfaceES2* depth, GLenum attachment)
{
	if (depth->textureID)
		glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D, depth->textureID, 0);
	else
		glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, depth->renderBuffer);
}

// Makes a color and depth pair current, or the main framebuffer when either is null. Returns false
// if nothing changed.
bool SetRenderTargetsES2(GfxDevice& device, RenderTargetStateES2& state, RenderSurfaceES2* color, RenderSurfaceES2* depth,
	int face, unsigned framebuffer)
{
	// The test looks only at the recorded state, not at GL, so code that binds a framebuffer
	// directly must restore the binding itself.
	if (color == state.color && depth == state.depth && face == state.face)
		return false;
	// The value -1 means not recorded yet. The first change takes whatever is bound as the main
	// framebuffer, so it must happen while the main one is bound; its name is not 0 on every
	// platform.
	if (state.mainFramebuffer == -1)
	{
		GLint binding = 0;
		glGetIntegerv(GL_FRAMEBUFFER_BINDING, &binding);
		state.mainFramebuffer = binding;
	}
	device.GetFrameStats().counters.renderTargetChanges++;
	if (color && depth)
	{
		glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
		if (IsDepthRenderTextureFormat(color->format) || !color->textureID)
			glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color->renderBuffer);
		else if (color->flags & kSurfaceCubeMap)
			glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, color->textureID, 0);
		else
			glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color->textureID, 0);
		AttachDepth(depth, GL_DEPTH_ATTACHMENT);
		// A packed depth-stencil surface also carries the stencil bits.
		if (depth->format == kDepthFormat24 && gGraphicsCaps.hasStencilInDepthTexture)
			AttachDepth(depth, GL_STENCIL_ATTACHMENT);
		glCheckFramebufferStatus(GL_FRAMEBUFFER);
	}
	else
	{
		GLint binding = 0;
		glGetIntegerv(GL_FRAMEBUFFER_BINDING, &binding);
		// Detaches the surfaces before leaving the off-screen framebuffer, so it does not hold on
		// to them. The test protects the main framebuffer, whose attachments must stay.
		if (binding != state.mainFramebuffer)
		{
			glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
			glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
			glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
		}
		glBindFramebuffer(GL_FRAMEBUFFER, state.mainFramebuffer);
	}
	// The state still names the old target here, which is why it is updated only at the end. Its
	// lower mip levels are out of date after drawing into level 0 and are rebuilt now.
	RenderSurfaceES2* previous = state.color;
	if (previous && previous->textureID && (previous->flags & kSurfaceMipMap))
	{
		device.SetTexture(0, previous->textureID, kTexDim2D);
		glGenerateMipmap(GL_TEXTURE_2D);
	}
	state.color = color;
	state.depth = depth;
	state.face = face;
	return true;
}

// Deletes the texture but not the renderbuffer or the surface object. A true result tells the
// caller that the surface is still a current target and that it must switch away before freeing
// it.
bool ReleaseRenderSurfaceES2(GfxDevice& device, const RenderTargetStateES2& state, RenderSurfaceES2* surface)
{
	if (!surface)
		return false;
	if (surface->textureID)
		device.DeleteTexture(surface->textureID);
	const bool active = surface == state.color || surface == state.depth;
	if (active)
		ErrorString("RenderTexture warning: Destroying active render texture. Switching to main context.");
	return active;
}

void DestroyRenderSurfaceES2(GfxDevice& device, RenderTargetStateES2& state, RenderSurfaceES2*& surface)
{
	if (!surface)
		return;
	// The switch comes before the delete because SetRenderTargetsES2 still reads the old color
	// surface through the state.
	if (ReleaseRenderSurfaceES2(device, state, surface))
		SetRenderTargetsES2(device, state, nullptr, nullptr, 0, 0);
	if (surface->renderBuffer)
		glDeleteRenderbuffers(1, &surface->renderBuffer);
	delete surface;
	// The pointer is taken by reference, so the caller's copy becomes null and a second call does
	// nothing.
	surface = nullptr;
}

namespace
{
void CopyIntoTexture(GfxDevice& device, const RenderSurfaceES2& color, int x, int y, int width, int height)
{
	device.SetTexture(0, color.textureID, kTexDim2D);
	glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
	// Copies from the framebuffer bound at the time into the lower left corner of level 0. The
	// texture must already have storage at least this large, because the call does not allocate.
	glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, width, height);
}

// A part of the screen: the resolve fills screen-sized temporaries that the
// rectangle is copied from.
void GrabResolvedPart(GfxDevice& device, RenderTargetStateES2& state, RenderSurfaceES2& color, RenderSurfaceES2* depth,
	int x, int y, int width, int height, unsigned framebuffer, int screenWidth, int screenHeight)
{
	const GfxDeviceResolveFunctions& resolve = GetGfxDeviceResolveFunctions();
	RenderSurfaceES2* resolvedColor = CreateRenderColorSurfaceES2(device, device.CreateTextureID(), screenWidth,
		screenHeight, 0, color.format);
	RenderSurfaceES2* resolvedDepth = CreateRenderDepthSurfaceES2(device, device.CreateTextureID(), screenWidth,
		screenHeight, depth ? depth->format : kDepthFormatNone);
	// Either one may have failed; the destroy function ignores null, so both can be passed.
	if (!resolvedColor || !resolvedDepth)
	{
		DestroyRenderSurfaceES2(device, state, resolvedColor);
		DestroyRenderSurfaceES2(device, state, resolvedDepth);
		return;
	}
	// A depth-format color surface has its storage in the renderbuffer, so its texture is passed
	// as 0.
	resolve.resolveTarget(framebuffer, IsDepthRenderTextureFormat(color.format) ? 0 : resolvedColor->textureID,
		resolvedColor->renderBuffer, resolvedDepth->textureID, resolvedDepth->renderBuffer);
	GLint previousFramebuffer = 0;
	glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFramebuffer);
	RenderSurfaceES2* previousColor = state.color;
	RenderSurfaceES2* previousDepth = state.depth;
	const int previousFace = state.face;
	// Attaches the resolved color to the framebuffer, which makes it the source that the copy
	// below reads from.
	SetRenderTargetsES2(device, state, resolvedColor, resolvedDepth, 0, framebuffer);
	CopyIntoTexture(device, color, x, y, width, height);
	glBindFramebuffer(GL_FRAMEBUFFER, previousFramebuffer);
	// The former targets return before the temporaries go; otherwise DestroyRenderSurfaceES2 would
	// find them active, log a warning and switch to the main framebuffer.
	SetRenderTargetsES2(device, state, previousColor, previousDepth, previousFace, framebuffer);
	DestroyRenderSurfaceES2(device, state, resolvedColor);
	DestroyRenderSurfaceES2(device, state, resolvedDepth);
}
}

void GrabIntoRenderTextureES2(GfxDevice& device, RenderTargetStateES2& state, RenderSurfaceES2* color,
	RenderSurfaceES2* depth, int x, int y, int width, int height, unsigned framebuffer)
{
	if (!color)
		return;
	const GfxDeviceResolveFunctions& resolve = GetGfxDeviceResolveFunctions();
	// Without a resolve hook, or when this framebuffer needs no resolve, the bound framebuffer can
	// be copied from directly.
	if (!resolve.resolveTarget || !GfxDeviceNeedsResolve(framebuffer))
	{
		CopyIntoTexture(device, *color, x, y, width, height);
		return;
	}
	int screenWidth = 0, screenHeight = 0;
	if (resolve.screenSize)
		resolve.screenSize(screenWidth, screenHeight);
	// The resolve fills a whole screen, so it can write straight into the destination only when
	// the rectangle is exactly the screen; any other rectangle goes through temporaries.
	if (x == 0 && y == 0 && width == screenWidth && height == screenHeight)
	{
		resolve.resolveTarget(framebuffer, IsDepthRenderTextureFormat(color->format) ? 0 : color->textureID,
			color->renderBuffer, depth ? depth->textureID : 0, depth ? depth->renderBuffer : 0);
		return;
	}
	GrabResolvedPart(device, state, *color, depth, x, y, width, height, framebuffer, screenWidth, screenHeight);
}

int GetCurrentColorSurfaceFormatES2()
{
	GLint renderBuffer = 0;
	glGetIntegerv(GL_RENDERBUFFER_BINDING, &renderBuffer);
	// A bound renderbuffer decides the answer by its internal format, and one with another format,
	// such as a depth buffer, reports ARGB32. Only when none is bound are the framebuffer's
	// channel depths used.
	if (renderBuffer)
	{
		GLint internalFormat = 0;
		glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_INTERNAL_FORMAT, &internalFormat);
		switch (internalFormat)
		{
		case GL_RGBA4: return kRTFormatARGB4444;
		case GL_RGB5_A1: return kRTFormatARGB1555;
		case GL_RGB565: return kRTFormatRGB565;
		default: return kRTFormatARGB32;
		}
	}
	GLint bits[4] = {};
	glGetIntegerv(GL_RED_BITS, &bits[0]);
	glGetIntegerv(GL_GREEN_BITS, &bits[1]);
	glGetIntegerv(GL_BLUE_BITS, &bits[2]);
	glGetIntegerv(GL_ALPHA_BITS, &bits[3]);
	// All four depths must match exactly: 5, 6, 5, 0 is RGB565, while 8, 8, 8, 0 matches no case
	// and reports ARGB32.
	auto is = [&](int r, int g, int b, int a) { return bits[0] == r && bits[1] == g && bits[2] == b && bits[3] == a; };
	if (is(4, 4, 4, 4))
		return kRTFormatARGB4444;
	if (is(5, 5, 5, 1))
		return kRTFormatARGB1555;
	if (is(5, 6, 5, 0))
		return kRTFormatRGB565;
	return kRTFormatARGB32;
}

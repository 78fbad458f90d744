#pragma once
// Texture uploads in the engine's formats (converted where the device lacks
// a format) and render textures attached to one shared framebuffer.
#include <cstddef>
#include <cstdint>
#include <vector>

class GfxDevice;
class ImageReference;

struct RenderSurfaceES2
{
	int textureID = 0;
	int width = 0, height = 0;
	bool isColor = false;
	unsigned renderBuffer = 0;
	int format = 0;      // render-texture format, or depth format for depth surfaces
	unsigned flags = 0;  // colour: kSurfaceCubeMap, kSurfaceMipMap
};
enum { kSurfaceCubeMap = 1, kSurfaceMipMap = 2 };

struct RenderTargetStateES2
{
	RenderSurfaceES2* color = nullptr;
	RenderSurfaceES2* depth = nullptr;
	int face = 0;
	int mainFramebuffer = -1;
};

struct GLTextureFormatES2
{
	int internalFormat;
	int format;
	int type;
	int fallback;
};
const GLTextureFormatES2& GetGLESTextureFormatInfoES2(int format);
// The format the texture goes to GL in; compressed says whether it is
// uploaded compressed, decompress whether a compressed source must be expanded.
int ChooseUploadFormatES2(int format, bool& compressed, bool& decompress);
// Internal format and byte size of one compressed level.
int GetGLESUploadParamsES2(int format, int width, int height, int& imageSize);
// Uploads one level of `available` source bytes to the target; false (with an
// error) when GL has no format for it.
bool UploadTextureLevelES2(unsigned target, int level, int format, bool compressed, int width, int height,
	const uint8_t* pixels, size_t available);
// One source level in the upload format: the source itself, a conversion into
// the buffer, or (decompress) an RGBA32 buffer of at least 4 x 4.
const uint8_t* TextureLevelInUploadFormatES2(const uint8_t* source, int sourceFormat, int uploadFormat, bool decompress,
	int width, int height, std::vector<uint8_t>& buffer);
// Each reads at most dataSize bytes: levels past the data are not uploaded.
void UploadTexture2DES2(GfxDevice& device, int textureID, int dimension, const uint8_t* data, size_t dataSize, int width,
	int height, int format, int mipCount, int mipsToSkip);
void UploadTextureSubData2DES2(GfxDevice& device, int textureID, const uint8_t* data, size_t dataSize, int mipLevel,
	int x, int y, int width, int height, int format);
void UploadTextureCubeES2(GfxDevice& device, int textureID, const uint8_t* data, size_t dataSize, int faceDataSize,
	int size, int format, int mipCount);
// Reads a rectangle of the current target into the image at (destX, destY);
// false for image formats other than Alpha8, RGB24, RGBA32 and ARGB32.
bool ReadbackImageES2(ImageReference& image, int x, int y, int width, int height, int destX, int destY);

// A surface record with its size and format, or null when render textures of
// that format cannot be made; no GL storage yet.
RenderSurfaceES2* NewColorSurfaceES2(int textureID, int width, int height, unsigned flags, int format);
RenderSurfaceES2* NewDepthSurfaceES2(int textureID, int width, int height, int depthFormat);
// The GL pixel format and type a colour render texture of the format is allocated with.
void ColorSurfacePixelFormatES2(int format, unsigned& glFormat, unsigned& type);
// Level 0 of a 2D colour target, point-sampled and clamped.
void AllocateColorTexture2DES2(GfxDevice& device, int textureID, int width, int height, unsigned glFormat, unsigned type);
// Deletes the surface's texture; true (after the warning) when the surface
// is a current target, which the caller then leaves for the main framebuffer.
bool ReleaseRenderSurfaceES2(GfxDevice& device, const RenderTargetStateES2& state, RenderSurfaceES2* surface);
RenderSurfaceES2* CreateRenderColorSurfaceES2(GfxDevice& device, int textureID, int width, int height, unsigned flags, int format);
RenderSurfaceES2* CreateRenderDepthSurfaceES2(GfxDevice& device, int textureID, int width, int height, int depthFormat);
bool SetRenderTargetsES2(GfxDevice& device, RenderTargetStateES2& state, RenderSurfaceES2* color, RenderSurfaceES2* depth,
	int face, unsigned framebuffer);
void DestroyRenderSurfaceES2(GfxDevice& device, RenderTargetStateES2& state, RenderSurfaceES2*& surface);
// Copies a rectangle of the current target into the colour surface's
// texture; with a multisampled main target, what the resolve gives.
void GrabIntoRenderTextureES2(GfxDevice& device, RenderTargetStateES2& state, RenderSurfaceES2* color,
	RenderSurfaceES2* depth, int x, int y, int width, int height, unsigned framebuffer);
int GetCurrentColorSurfaceFormatES2();

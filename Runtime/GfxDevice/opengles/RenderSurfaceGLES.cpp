/*
 * Uploads 2D textures level by level and creates, binds, copies into and destroys render surfaces
 * for the fixed-function device. Formats, conversion and surface records come from the ES 2.0
 * functions, while framebuffer and renderbuffer calls go through the OES entry points. The caller
 * passes in the render target state: SetRenderTargetsES1 compares against it and updates it, and
 * DestroyRenderSurfaceES1 uses it to leave a surface before freeing it. Texture bindings go
 * through the device, so its record of unit 0 stays in agreement with GL.
 */
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/Graphics/Image/TextureFormat.h"
#include "Platform/OpenGLES/GLESFunctions.h"
#include <GLES2/gl2ext.h>
#include <GLES/gl.h>
#include <GLES/glext.h>
#include <EGL/egl.h>
#include <algorithm>

namespace
{
typedef void (*GenerateMipmapProc)(GLenum target);

// Works on the texture bound to the active unit, so callers bind it first. Where the entry point
// does not exist, the call does nothing and the lower levels keep what they had.
void GenerateMipmapOES(GLenum target)
{
	// Looked up on the first call only; a null result is remembered as well.
	static GenerateMipmapProc proc = (GenerateMipmapProc)eglGetProcAddress("glGenerateMipmapOES");
	if (proc)
		proc(target);
}

void BindOnUnitZero(GfxDevice& device, int textureID)
{
	device.SetTexture(0, textureID, kTexDim2D);
	// Rows are tightly packed. With GL's default alignment of 4, a 3-pixel RGB row of 9 bytes
	// would be read as 12 and the image would shear.
	glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
}
}

int ChooseUploadFormatES1(int format, bool& compressed, bool& decompress)
{
	return ChooseUploadFormatES2(format, compressed, decompress);
}

int GetMaxUploadLevelES1()
{
	int level = 0;
	// Counts the halvings down to 1, which is log2 rounded down: 2048 gives 11, and so does 3000.
	// A size of 1 or less gives 0.
	for (int size = gGraphicsCaps.maxTextureSize; size > 1; size /= 2)
		++level;
	return level;
}

void UploadTexture2DES1(GfxDevice& device, int textureID, int dimension, const uint8_t* data, size_t dataSize, int width,
	int height, int format, int mipCount, int mipsToSkip)
{
	if (dimension != kTexDim2D)
	{
		ErrorString(Format("Incorrect texture dimension! (dimension = %d)", dimension));
		return;
	}
	bool compressed = false, decompress = false;
	const int uploadFormat = ChooseUploadFormatES1(format, compressed, decompress);
	BindOnUnitZero(device, textureID);
	// At least the smallest level is kept: with 5 levels and 9 to skip, skip becomes 4 and the
	// last level is uploaded as GL level 0. With no levels the result is 0 and the loop does not
	// run.
	const int skip = std::max(0, std::min(mipsToSkip, mipCount - 1));
	const int maxLevel = GetMaxUploadLevelES1();
	std::vector<uint8_t> buffer;
	for (int level = 0; level < mipCount; ++level)
	{
		// Levels the data does not hold are not read.
		const size_t levelSize = CalculateImageSize(width, height, format);
		// This check also protects the unsigned subtraction below, which would wrap to a huge
		// size. Levels already sent stay in place.
		if (levelSize > dataSize)
			return;
		// Renumbers the levels that remain: with skip 2, source level 2 becomes GL level 0. It is
		// negative for skipped levels, which the next test leaves out.
		const int glLevel = level - skip;
		if (level >= skip && glLevel <= maxLevel)
		{
			const uint8_t* pixels = TextureLevelInUploadFormatES2(data, format, uploadFormat, decompress, width, height, buffer);
			if (!UploadTextureLevelES2(GL_TEXTURE_2D, glLevel, uploadFormat, compressed, width, height, pixels, levelSize))
				return;
		}
		// Skipped levels advance the pointer too, since the data holds the levels one after
		// another.
		data += levelSize;
		dataSize -= levelSize;
		// A side stays at 1 while the other still shrinks: 8x2, 4x1, 2x1, 1x1.
		width = std::max(width / 2, 1);
		height = std::max(height / 2, 1);
	}
}

// --- Render surfaces ---

RenderSurfaceES1* CreateRenderColorSurfaceES1(GfxDevice& device, int textureID, int width, int height, unsigned flags, int format)
{
	// The cube flag is dropped because only 2D storage is allocated below and only GL_TEXTURE_2D
	// is attached later.
	RenderSurfaceES1* surface = NewColorSurfaceES2(textureID, width, height, flags & ~kSurfaceCubeMap, format);
	// A depth-format colour surface only stands in for the attachment: it has no storage.
	if (!surface || IsDepthRenderTextureFormat(format))
		return surface;
	// These defaults stand for any format that ColorSurfacePixelFormatES2 leaves unchanged.
	GLenum glFormat = GL_RGBA, type = GL_UNSIGNED_BYTE;
	ColorSurfacePixelFormatES2(format, glFormat, type);
	AllocateColorTexture2DES2(device, textureID, width, height, glFormat, type);
	if (flags & kSurfaceMipMap)
		GenerateMipmapOES(GL_TEXTURE_2D);
	return surface;
}

RenderSurfaceES1* CreateRenderDepthSurfaceES1(GfxDevice& device, int textureID, int width, int height, int depthFormat)
{
	RenderSurfaceES1* surface = NewDepthSurfaceES2(textureID, width, height, depthFormat);
	// A surface with a texture ID, or with no depth format, gets no renderbuffer storage here.
	if (surface && !textureID && depthFormat != kDepthFormatNone)
	{
		// A format other than kDepthFormat16 asks for 24 bits, but falls back to 16 when the
		// device cannot attach 24-bit depth to a framebuffer.
		const bool depth16 = depthFormat == kDepthFormat16 || !gGraphicsCaps.gles1.has24DepthForFBO;
		gGlesFBO.GenRenderbuffersOES(1, &surface->renderBuffer);
		gGlesFBO.BindRenderbufferOES(GL_RENDERBUFFER_OES, surface->renderBuffer);
		gGlesFBO.RenderbufferStorageOES(GL_RENDERBUFFER_OES, depth16 ? GL_DEPTH_COMPONENT16_OES : GL_DEPTH_COMPONENT24_OES,
			width, height);
	}
	return surface;
}

namespace
{
// The framebuffer bound now; an error while reading it counts as the main one.
GLint ReadFramebufferBinding(GLint mainFramebuffer)
{
	// Clears errors left by earlier calls, so that the check at the end reports on this query
	// alone.
	while (glGetError() != GL_NO_ERROR)
	{
	}
	GLint binding = 0;
	glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &binding);
	return glGetError() != GL_NO_ERROR ? mainFramebuffer : binding;
}
}

// Returns true only if the targets changed. The given framebuffer is used only when both surfaces
// are present; otherwise rendering goes to the main framebuffer.
bool SetRenderTargetsES1(GfxDevice& device, RenderTargetStateES1& state, RenderSurfaceES1* color, RenderSurfaceES1* depth,
	unsigned framebuffer)
{
	if (color == state.color && depth == state.depth)
		return false;
	// -1 means not read yet. The binding must be read before the first switch below, as afterwards
	// it would name the off-screen framebuffer; the main one need not be 0.
	if (state.mainFramebuffer == -1)
	{
		GLint binding = 0;
		glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &binding);
		state.mainFramebuffer = binding;
	}
	device.GetFrameStats().counters.renderTargetChanges++;
	if (color && depth)
	{
		gGlesFBO.BindFramebufferOES(GL_FRAMEBUFFER_OES, framebuffer);
		if (color->textureID)
			gGlesFBO.FramebufferTexture2DOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, color->textureID, 0);
		else
			gGlesFBO.FramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, color->renderBuffer);
		gGlesFBO.FramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_RENDERBUFFER_OES, depth->renderBuffer);
	}
	else
	{
		// Attachments are removed only from an off-screen framebuffer. Those of the main one must
		// not be touched.
		if (ReadFramebufferBinding(state.mainFramebuffer) != state.mainFramebuffer)
		{
			GLint type = GL_NONE;
			static const GLenum kAttachmentType = 0x8CD0; // GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE_OES
			typedef void (*AttachmentParameterProc)(GLenum, GLenum, GLenum, GLint*);
			static AttachmentParameterProc query =
				(AttachmentParameterProc)eglGetProcAddress("glGetFramebufferAttachmentParameterivOES");
			// Without the query, type stays GL_NONE and the texture form of the detach is used.
			if (query)
				query(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, kAttachmentType, &type);
			if (type == GL_RENDERBUFFER_OES)
				gGlesFBO.FramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, 0);
			else
				gGlesFBO.FramebufferTexture2DOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, 0, 0);
			gGlesFBO.FramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_RENDERBUFFER_OES, 0);
		}
		gGlesFBO.BindFramebufferOES(GL_FRAMEBUFFER_OES, state.mainFramebuffer);
	}
	// Read before state.color is overwritten. The mip levels are rebuilt only after the
	// framebuffer switch, when drawing into level 0 has ended.
	RenderSurfaceES1* previous = state.color;
	if (previous && previous->textureID && (previous->flags & kSurfaceMipMap))
	{
		device.SetTexture(0, previous->textureID, kTexDim2D);
		GenerateMipmapOES(GL_TEXTURE_2D);
	}
	state.color = color;
	state.depth = depth;
	return true;
}

void DestroyRenderSurfaceES1(GfxDevice& device, RenderTargetStateES1& state, RenderSurfaceES1*& surface)
{
	if (!surface)
		return;
	// Has to come before the delete: SetRenderTargetsES1 still reads the old colour surface's
	// texture ID and flags. Passing framebuffer 0 is harmless, since null surfaces select the main
	// framebuffer.
	if (ReleaseRenderSurfaceES2(device, state, surface))
		SetRenderTargetsES1(device, state, nullptr, nullptr, 0);
	if (surface->renderBuffer)
		gGlesFBO.DeleteRenderbuffersOES(1, &surface->renderBuffer);
	delete surface;
	// The caller's pointer is cleared, so a second call returns at once.
	surface = nullptr;
}

void GrabIntoRenderTextureES1(GfxDevice& device, RenderSurfaceES1* color, int x, int y, int width, int height)
{
	// Multisampled targets would be resolved first; this host has none
	// (no multisample extension), so the copy is all there is.
	if (!color || !color->textureID)
		return;
	device.SetTexture(0, color->textureID, kTexDim2D);
	glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
	// Copies from the framebuffer bound now into the corner of level 0. The texture must already
	// have storage of at least width by height; the other levels are not updated.
	glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, width, height);
}

int GetCurrentColorSurfaceFormatES1()
{
	return GetCurrentColorSurfaceFormatES2();
}

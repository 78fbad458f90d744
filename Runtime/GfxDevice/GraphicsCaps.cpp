/*
 * Fills the capability record by asking the current OpenGL ES context for its strings, limits and
 * extensions, and by building small framebuffers to see which 16-bit colour formats can be
 * rendered to. Each version's probe first prints the renderer strings, which also drops the cached
 * extension list, then reads the shared limits, and then sets what differs between ES 1 and ES 2.
 * That order matters: the extension queries rely on the fresh cache, and the renderer name checks
 * rely on the stored string. The format tests share one static set of GL objects, so they run
 * strictly as begin, tests, end.
 */
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Platform/OpenGLES/GLESFunctions.h"
#include "Platform/SystemInfo/SystemInfo.h"
#include "Runtime/Utilities/LogAssert.h"
#include <algorithm>
#include <cstring>

// Limits and names of the two API versions that the ES 2 header lacks.
static const GLenum kGLMaxTextureUnits = 0x84E2;
static const GLenum kGLMaxTextureMaxAnisotropy = 0x84FF;
static const GLenum kGLDepthComponent = 0x1902;

GraphicsCaps gGraphicsCaps;

GraphicsCaps::GraphicsCaps()
{
	// These are the defaults before a probe runs. Formats past DXT5 stay false from the member
	// initializers, and the probes later overwrite several of the entries set here.
	for (int format = 0; format <= kTexFormatDXT5; ++format)
		supportsTextureFormat[format] = true;
	supportsRenderTextureFormat[kRTFormatDefault] = true;
	supportsRenderTextureFormat[kRTFormatDefaultHDR] = true;
}

bool IsCompressedTextureFormat(int format)
{
	// The three ranges depend on the numeric order of the format enumerators, so inserting or
	// moving one can change the answer for its neighbours.
	return (format >= kTexFormatDXT1 && format <= kTexFormatTiled20)
		|| (format >= kTexFormatPVRTC2RGB && format <= kTexFormatATCRGBA)
		|| (format >= kTexFormatReserved38 && format <= kTexFormatReserved40);
}

// --- Extension query ---

static const char* s_Extensions = nullptr;

void ResetGLExtensions()
{
	s_Extensions = nullptr;
}

bool HasExtensionInString(const char* extensions, const char* name)
{
	// An empty name must be refused, since the search below advances by the name's length and
	// would not move. A name with a blank can never be a single token.
	if (!extensions || !name || !*name || std::strchr(name, ' '))
		return false;
	size_t length = std::strlen(name);
	// Advancing by the full length cannot skip a token, because a match contains no blank and so
	// no later token can start inside it.
	for (const char* at = std::strstr(extensions, name); at; at = std::strstr(at + length, name))
	{
		// Both ends are checked so that a name is not found inside a longer one: GL_EXT_texture
		// must not match within GL_EXT_texture_lod_bias. The start test comes first, which keeps
		// the index -1 from reading before the string.
		bool startsToken = at == extensions || at[-1] == ' ';
		bool endsToken = at[length] == ' ' || at[length] == '\0';
		if (startsToken && endsToken)
			return true;
	}
	return false;
}

bool QueryGLExtension(const char* name)
{
	// The pointer refers to a string owned by GL, so it must be dropped when the context changes.
	// If GL returns null, nothing is cached, the answer is false and the next query asks again.
	if (!s_Extensions)
		s_Extensions = (const char*)glGetString(GL_EXTENSIONS);
	return HasExtensionInString(s_Extensions, name);
}

// --- Renderer strings and memory ---

int EstimateVideoMemoryMB(int freeMemoryMB)
{
	// The loop finds the smallest power of two that is not below the free memory, taken as the
	// total. The result is the smaller of a quarter of it and the part in use, but at least a
	// sixteenth of the free memory. With 300 free the total is 512 and min(128, 212) gives 128;
	// with 500 free, min(128, 12) gives 12 and the floor raises it to 31.
	int power = 1;
	while (power < freeMemoryMB)
		power <<= 1;
	return std::max(std::min(power / 4, power - freeMemoryMB), freeMemoryMB / 16);
}

static std::string GLStringOrUnknown(GLenum name)
{
	const char* text = (const char*)glGetString(name);
	// A null pointer cannot be turned into a std::string, so a failed query yields a placeholder.
	return text ? text : "<unknown>";
}

void PrintGLESRendererInfo(GraphicsCaps& caps)
{
	// A new context: its extension list is read afresh.
	ResetGLExtensions();
	caps.rendererString = GLStringOrUnknown(GL_RENDERER);
	caps.vendorString = GLStringOrUnknown(GL_VENDOR);
	caps.versionString = GLStringOrUnknown(GL_VERSION);
	caps.driverVersionString = caps.versionString;
	PrintToConsole("Renderer: %s\n", caps.rendererString.c_str());
	PrintToConsole("Vendor:   %s\n", caps.vendorString.c_str());
	PrintToConsole("Version:  %s\n", caps.versionString.c_str());
	if (const char* extensions = (const char*)glGetString(GL_EXTENSIONS))
		PrintToConsole("%s\n", extensions);
	else
		PrintToConsole("glGetString(GL_EXTENSIONS) - failure");
	caps.videoMemoryMB = (float)EstimateVideoMemoryMB(GetFreeMemoryMB());
}

// --- Render-texture format tests ---

namespace
{
struct FormatTestObjects
{
	GLint previousFramebuffer = 0;
	GLint previousRenderbuffer = 0;
	GLuint framebuffer = 0;
	GLuint depthBuffer = 0;
	GLuint texture = 0;
};
FormatTestObjects s_FormatTest;
}

void BeginRenderTextureFormatTests()
{
	FormatTestObjects& t = s_FormatTest;
	// The bindings are saved before anything is generated, so that the end step can put them back.
	glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &t.previousFramebuffer);
	glGetIntegerv(GL_RENDERBUFFER_BINDING_OES, &t.previousRenderbuffer);
	gGlesFBO.GenFramebuffersOES(1, &t.framebuffer);
	gGlesFBO.BindFramebufferOES(GL_FRAMEBUFFER_OES, t.framebuffer);
	gGlesFBO.GenRenderbuffersOES(1, &t.depthBuffer);
	gGlesFBO.BindRenderbufferOES(GL_RENDERBUFFER_OES, t.depthBuffer);
	// One 8 by 8 depth buffer serves all the tests; its size matches the test texture, as ES
	// framebuffer completeness requires attachments of equal dimensions.
	gGlesFBO.RenderbufferStorageOES(GL_RENDERBUFFER_OES, GL_DEPTH_COMPONENT16_OES, 8, 8);
	glGenTextures(1, &t.texture);
}

// Needs the objects made by the begin step with its framebuffer still bound. Each call gives the
// same texture new storage in the wanted format, so tests can follow one another without cleanup.
bool TestRenderTextureFormat(unsigned internalFormat, unsigned format, unsigned type)
{
	FormatTestObjects& t = s_FormatTest;
	glBindTexture(GL_TEXTURE_2D, t.texture);
	// Without mipmaps the default minifying filter would leave the texture incomplete, hence the
	// explicit nearest filter.
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
	glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, 8, 8, 0, format, type, nullptr);
	gGlesFBO.FramebufferTexture2DOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, t.texture, 0);
	gGlesFBO.FramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_RENDERBUFFER_OES, t.depthBuffer);
	return gGlesFBO.CheckFramebufferStatusOES(GL_FRAMEBUFFER_OES) == GL_FRAMEBUFFER_COMPLETE_OES;
}

void EndRenderTextureFormatTests()
{
	FormatTestObjects& t = s_FormatTest;
	// Detaching acts on the bound framebuffer, so it has to happen before the previous one is
	// bound again.
	gGlesFBO.FramebufferTexture2DOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, 0, 0);
	gGlesFBO.FramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_RENDERBUFFER_OES, 0);
	gGlesFBO.BindFramebufferOES(GL_FRAMEBUFFER_OES, (GLuint)t.previousFramebuffer);
	gGlesFBO.BindRenderbufferOES(GL_RENDERBUFFER_OES, (GLuint)t.previousRenderbuffer);
	// The earlier 2D texture binding is not saved, so the active unit ends with none.
	glBindTexture(GL_TEXTURE_2D, 0);
	glDeleteTextures(1, &t.texture);
	gGlesFBO.DeleteRenderbuffersOES(1, &t.depthBuffer);
	gGlesFBO.DeleteFramebuffersOES(1, &t.framebuffer);
	// Clearing the names keeps deleted objects from being used by a later run.
	t = FormatTestObjects();
}

// --- The probes ---

static int QueryInt(GLenum name, int fallback)
{
	// A failed glGetIntegerv leaves its output untouched, so the preset fallback survives when the
	// context does not know the limit.
	GLint value = fallback;
	glGetIntegerv(name, &value);
	return value;
}

static bool RendererContains(const GraphicsCaps& caps, const char* part)
{
	return caps.rendererString.find(part) != std::string::npos;
}

// Limits, anisotropy and mip-level features that both versions read alike.
static void ProbeCommonLimits(GraphicsCaps& caps)
{
	caps.hasAnisoFilter = QueryGLExtension("GL_EXT_texture_filter_anisotropic");
	// The limit is an enum of the extension, so it is queried only when the extension is there;
	// otherwise the level is 1.
	caps.maxAnisoLevel = caps.hasAnisoFilter ? QueryInt(kGLMaxTextureMaxAnisotropy, 1) : 1;
	caps.hasMipLevelBias = QueryGLExtension("GL_EXT_texture_lod_bias");
	caps.hasMipMaxLevel = QueryGLExtension("GL_APPLE_texture_max_level");
	// The current record value serves as the fallback, so a failed query keeps the default.
	caps.maxTextureSize = QueryInt(GL_MAX_TEXTURE_SIZE, caps.maxTextureSize);
	caps.maxRenderTextureSize = QueryInt(GL_MAX_RENDERBUFFER_SIZE, caps.maxRenderTextureSize);
	caps.hasBlendSrcAlphaDstColor = true;
	caps.hasRenderToTexture = true;
	caps.forwardRenderingFlag = false;
}

// The compressed and byte-order texture formats; ES 2 also knows the
// per-format DXT extensions and wants the BGRA extension.
static void ProbeTextureFormats(GraphicsCaps& caps, bool es2)
{
	bool s3tc = QueryGLExtension("GL_EXT_texture_compression_s3tc");
	bool* formats = caps.supportsTextureFormat;
	formats[kTexFormatARGB32] = false;
	formats[kTexFormatBGR24] = false;
	formats[kTexFormatAlpha16] = false;
	// The s3tc extension covers all three DXT formats, while the dxt1 extension enables DXT1
	// alone.
	formats[kTexFormatDXT1] = s3tc || QueryGLExtension("GL_EXT_texture_compression_dxt1");
	formats[kTexFormatDXT3] = s3tc || (es2 && QueryGLExtension("GL_CHROMIUM_texture_compression_dxt3"));
	formats[kTexFormatDXT5] = s3tc || (es2 && QueryGLExtension("GL_CHROMIUM_texture_compression_dxt5"));
	bool pvrtc = QueryGLExtension("GL_IMG_texture_compression_pvrtc");
	// The loop needs the PVRTC enumerators to be contiguous.
	for (int format = kTexFormatPVRTC2RGB; format <= kTexFormatPVRTC4RGBA; ++format)
		formats[format] = pvrtc;
	formats[kTexFormatETC1RGB] = QueryGLExtension("GL_OES_compressed_ETC1_RGB8_texture");
	bool atc = QueryGLExtension("GL_AMD_compressed_ATC_texture") || QueryGLExtension("GL_ATI_texture_compression_atitc");
	formats[kTexFormatATCRGB] = atc;
	formats[kTexFormatATCRGBA] = atc;
	// On ES 1 this format is taken as present without a query.
	formats[kTexFormatBGRA32] = !es2 || QueryGLExtension("GL_APPLE_texture_format_BGRA8888");
}

static void ProbeRenderTextureFormats(GraphicsCaps& caps)
{
	bool* formats = caps.supportsRenderTextureFormat;
	// This format is taken for granted, and the three set to false here are not tested; the 16-bit
	// ones below are decided by a real framebuffer check.
	formats[kRTFormatARGB32] = true;
	formats[kRTFormatARGBHalf] = false;
	formats[kRTFormat8] = false;
	formats[kRTFormat10] = false;
	BeginRenderTextureFormatTests();
	formats[kRTFormatRGB565] = TestRenderTextureFormat(GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5);
	formats[kRTFormatARGB4444] = TestRenderTextureFormat(GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4);
	formats[kRTFormatARGB1555] = TestRenderTextureFormat(GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1);
	EndRenderTextureFormatTests();
}

static bool HasFullNPOT()
{
	return QueryGLExtension("GL_OES_texture_npot") || QueryGLExtension("GL_ARB_texture_non_power_of_two");
}

void ProbeGLESCapabilitiesES1(GraphicsCaps& caps)
{
	PrintGLESRendererInfo(caps);
	ProbeCommonLimits(caps);
	caps.shaderCaps = 6;
	caps.maxLights = 8;
	caps.maxTexImageUnits = 0;
	caps.maxTexCoords = 2;
	// The count is held between 1 and 8: a driver reporting 32 units gives 8, and a failed query
	// gives 1.
	caps.maxTexUnits = std::clamp(QueryInt(kGLMaxTextureUnits, 1), 1, 8);
	caps.maxCubeMapSize = 0;
	ProbeTextureFormats(caps, false);
	ProbeRenderTextureFormats(caps);
	caps.supportsRenderTextureFormat[kRTFormatDepth] = false;
	caps.supportsRenderTextureFormat[kRTFormatShadowMap] = false;
	// Full support is tested first because it outranks the limited extensions, which a driver may
	// list as well.
	if (HasFullNPOT())
		caps.npot = 2;
	else if (QueryGLExtension("GL_APPLE_texture_2D_limited_npot") || QueryGLExtension("GL_IMG_texture_npot"))
		caps.npot = 1;
	else
		caps.npot = 0;
	caps.gles1.hasVertexArrayObject = QueryGLExtension("GL_OES_vertex_array_object");
	caps.gles1.has24DepthForFBO = QueryGLExtension("GL_OES_depth24");
	caps.gles1.isPowerVR = RendererContains(caps, "PowerVR");
	caps.gles1.needsOpaqueMainClear = false;
}

void ProbeGLESCapabilitiesES2(GraphicsCaps& caps)
{
	PrintGLESRendererInfo(caps);
	ProbeCommonLimits(caps);
	caps.shaderCaps = 30;
	caps.maxLights = 4;
	// One clamped number feeds all three unit limits, so they stay equal on ES 2.
	int units = std::clamp(QueryInt(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, 1), 1, 8);
	caps.maxTexImageUnits = units;
	caps.maxTexCoords = units;
	caps.maxTexUnits = units;
	caps.maxCubeMapSize = QueryInt(GL_MAX_CUBE_MAP_TEXTURE_SIZE, caps.maxCubeMapSize);
	caps.cameraDepthFlag = true;
	caps.hasMultiSampleRenderTargets = QueryGLExtension("GL_APPLE_framebuffer_multisample");
	caps.hasSeparateAlphaBlend = true;
	caps.hasBlendMinMax = QueryGLExtension("GL_EXT_blend_minmax");
	ProbeTextureFormats(caps, true);

	caps.hasStencilInDepthTexture = QueryGLExtension("GL_OES_packed_depth_stencil");
	caps.hasDepthTextures = QueryGLExtension("GL_OES_depth_texture") || QueryGLExtension("GL_GOOGLE_depth_texture");
	// Derived from the two flags above, so it has to follow them.
	caps.hasDepthStencilTextures = caps.hasStencilInDepthTexture && caps.hasDepthTextures;
	caps.hasTwoSidedStencil = caps.hasStencilInDepthTexture;
	ProbeRenderTextureFormats(caps);
	// Depends on the depth texture flag set earlier in this function; the framebuffer tests do not
	// cover depth.
	caps.supportsRenderTextureFormat[kRTFormatDepth] = caps.hasDepthTextures;

	caps.hasCubeMaps = true;
	caps.hasRenderToCubemap = true;
	// ES 2 allows non-power-of-two textures with clamping and no mipmaps even without an
	// extension, so the level never falls to 0.
	caps.npot = HasFullNPOT() ? 2 : 1;
	caps.hasGLSL = true;
	caps.maxAttributes = QueryInt(GL_MAX_VERTEX_ATTRIBS, 16);
	caps.gles2.has24DepthForFBO = QueryGLExtension("GL_OES_depth24");
	caps.gles2.hasVertexArrayObject = QueryGLExtension("GL_OES_vertex_array_object");
	caps.gles2.hasMapBuffer = QueryGLExtension("GL_OES_mapbuffer");
	// The match is case-sensitive and reads the renderer string stored at the start of the probe.
	caps.gles2.isPowerVRorAdreno = RendererContains(caps, "PowerVR") || RendererContains(caps, "Adreno");
	caps.gles2.needsColorMaskWorkaround = GetDeviceGeneration() == 10 && IsSystemVersionInRange("4.3", "5.0");
	caps.gles2.needsOpaqueMainClear = false;
	caps.gles2.hasDynamicGeometryInClientMemory = true;
}

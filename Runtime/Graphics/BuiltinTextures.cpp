/*
 * Creates small textures in code, fills them pixel by pixel through callbacks and uploads them.
 * GenerateBuiltinTextures then registers them in the device's built-in texture environments or in
 * the table of default textures per dimension. White, black, falloff and attenuation are also kept
 * in file-level pointers, which the getters at the end read. The graphics device and its
 * capabilities must be set up first, because generation happens once and registration is skipped
 * when there is no device.
 */
#include "Runtime/Graphics/BuiltinTextures.h"

#include <algorithm>
#include <cmath>

#include "External/tintscape/Library/TexEnv.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/LightAttenuation.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/CubemapTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Numerics/RandomGenerator.h"

namespace
{
const int kBuiltinHideFlags = 13;
const float kTwoPi = 6.28318530717958647692f;

bool s_Generated = false;
PPtr<Texture2D> s_WhiteTexture, s_BlackTexture, s_AttenuationTexture, s_FalloffTexture;
// The fixed seed and the fixed order of pixels give the same rotation texture in each run; only
// FillRandomRotation draws from this generator.
RandomGenerator s_BuiltinRandom(0);

uint8_t ToByte(float v)
{
	// Adding 0.5 before the cast rounds to the nearest byte: 0.5 becomes 127.5 + 0.5 = 128.
	// Clamping first keeps the result within 0 to 255.
	return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

void SetRGBA(uint8_t* p, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
	p[0] = r;
	p[1] = g;
	p[2] = b;
	p[3] = a;
}

template<class T>
T* ProduceRunTimeTexture()
{
	// The object is made in code and not loaded, so Reset and AwakeFromLoad are called by hand.
	// The caller still has to give it a size and format with InitTexture.
	T* texture = static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemTexture, kCreateObjectDefault));
	texture->Reset();
	texture->AwakeFromLoad(4);
	texture->SetHideFlags(kBuiltinHideFlags);
	return texture;
}

void Upload(Texture2D& texture, bool mipMaps)
{
	if (mipMaps)
		texture.UpdateImageData();
	else
		texture.UpdateImageDataDontTouchMipmap();
}

// The texture's built-in environment and its "_TexelSize" vector.
void SetBuiltinTexEnv(Texture2D& texture, int texEnv, int vectorIndex)
{
	GfxDevice* device = GetGfxDevicePtr();
	if (!device)
		return;
	BuiltinShaderParamValues& values = device->GetBuiltinParamValues();
	BuiltinTexEnv& env = values.GetWritableTexEnvParam(texEnv);
	// The same four numbers, in the same order, go into the environment and into the shader
	// vector. A negative vectorIndex leaves the vector out.
	const float sizes[4] = {texture.GetTexelSizeX(), texture.GetTexelSizeY(), float(texture.GetGLWidth()),
	                        float(texture.GetGLHeight())};
	env.textureID = texture.GetTextureID();
	env.dimension = texture.GetDimension();
	std::copy(sizes, sizes + 4, env.texelSize);
	if (vectorIndex >= 0)
		values.SetVectorParam(vectorIndex, Vector4f(sizes[0], sizes[1], sizes[2], sizes[3]));
}

void ClampAndApply(Texture2D& texture)
{
	texture.GetSettings().m_WrapMode = 1;
	texture.ApplySettings();
}

// Read as value * 2 - 1, these bytes give a normal of about (0, 0, 1). Alpha repeats the red
// value.
void FillFlatNormal(uint8_t* p, int, int, int, int) { SetRGBA(p, 127, 127, 255, 127); }
void FillWhite(uint8_t* p, int, int, int, int) { SetRGBA(p, 255, 255, 255, 255); }
void FillBlack(uint8_t* p, int, int, int, int) { SetRGBA(p, 0, 0, 0, 0); }
void FillRed(uint8_t* p, int, int, int, int) { SetRGBA(p, 255, 0, 0, 0); }
void FillGray(uint8_t* p, int, int, int, int) { SetRGBA(p, 127, 127, 127, 127); }
void FillDefault(uint8_t* p, int, int, int, int) { SetRGBA(p, 128, 128, 128, 128); }
// The value is x itself, so the texture may be at most 256 wide before the byte wraps.
void FillRamp(uint8_t* p, int x, int, int, int) { SetRGBA(p, uint8_t(x), uint8_t(x), uint8_t(x), uint8_t(x)); }

void FillRandomRotation(uint8_t* p, int, int, int, int)
{
	// The low 23 bits divided by 2^23 give a fraction from 0 up to but not including 1, hence an
	// angle below a full turn.
	const float angle = float(s_BuiltinRandom.Get() & 0x7FFFFF) * (1.0f / 8388608.0f) * kTwoPi;
	const float c = std::cos(angle), s = std::sin(angle);
	// Stores the rotation matrix (c, -s, s, c) with -1..1 mapped to 0..1, so a reader has to undo
	// it with v * 2 - 1. Angle 0 gives 255, 128, 128, 255.
	SetRGBA(p, ToByte(c * 0.5f + 0.5f), ToByte(0.5f - s * 0.5f), ToByte(s * 0.5f + 0.5f), ToByte(c * 0.5f + 0.5f));
}

void FillFalloff(uint8_t* p, int x, int y, int width, int height)
{
	// Distances are measured from texel (width / 2, height / 2), which gets 255. At width 64, x =
	// 0 lies at -1 and x = 63 at 31/32. Both sizes must be at least 2, or the division is by zero.
	const int halfW = width / 2, halfH = height / 2;
	const float dx = float(x - halfW) / float(halfW), dy = float(y - halfH) / float(halfH);
	const float d = dx * dx + dy * dy;
	*p = d > 1.0f ? 0 : uint8_t(std::floor((1.0f - d) * 255.0f + 0.5f));
}

// The ramp is sampled at x / width, so at width 1024 the last texel stands for 1023/1024 and not
// for 1.
void FillAttenuation8(uint8_t* p, int x, int, int width, int)
{
	*p = uint8_t(std::floor(LightAttenuation(float(x) / float(width)) * 255.0f + 0.5f));
}

// Writes two bytes per pixel, so it may only be paired with a 16-bit format.
void FillAttenuation16(uint8_t* p, int x, int, int width, int)
{
	*reinterpret_cast<uint16_t*>(p) = uint16_t(std::floor(LightAttenuation(float(x) / float(width)) * 65535.0f + 0.5f));
}

const int kDitherTable[16] = {0, 9, 3, 9, 9, 4, 9, 7, 2, 9, 1, 9, 9, 6, 9, 5};

void FillDitherMask(uint8_t* p, int x, int y, int z, int width, int, int)
{
	// The table has 16 entries, so a slice must be 4 by 4. Slice 0 lights no pixel, slice 1 a
	// single one and slice 15 all sixteen; slices z and 15 - z are complements.
	const int j = y * width + x;
	// Slice i (below 8) lights the pixels whose entry is below i; slice 15 - i those at or above i.
	*p = z < 8 ? (kDitherTable[j] < z ? 255 : 0) : (kDitherTable[j] >= 15 - z ? 255 : 0);
}

void FillDefault3D(uint8_t* p, int, int, int, int, int, int) { SetRGBA(p, 128, 128, 128, 128); }

// The distance in bytes from one pixel to the next. For Alpha16 it is forced even, so that the
// 16-bit fill stays on two-byte boundaries.
int PixelStep(int format)
{
	const int bytes = GetBytesFromTextureFormat(format);
	return format == kTexFormatAlpha16 ? bytes & ~1 : bytes;
}

Texture3D* CreateBuiltinTexture3D(int width, int height, int depth, int format, BuiltinTextureFill3D fill)
{
	Texture3D* texture = ProduceRunTimeTexture<Texture3D>();
	// A failed initialisation returns the unfilled object rather than null, so callers can use the
	// result without a check.
	if (!texture->InitTexture(width, height, format, 0, depth))
		return texture;
	texture->GetSettings().m_Aniso = 0;
	const int step = PixelStep(format);
	uint8_t* pixel = texture->GetRawImageData();
	for (int z = 0; z < depth; ++z)
		for (int y = 0; y < height; ++y)
			for (int x = 0; x < width; ++x, pixel += step)
				fill(pixel, x, y, z, width, height, depth);
	texture->UpdateImageDataDontTouchMipmap();
	return texture;
}

Cubemap* CreateBuiltinCubemap(int size, int format, BuiltinTextureFill fill)
{
	Cubemap* texture = ProduceRunTimeTexture<Cubemap>();
	if (!texture->InitTexture(size, size, format, 0, 6))
		return texture;
	texture->GetSettings().m_Aniso = 0;
	const int step = PixelStep(format);
	uint8_t* pixel = texture->GetRawImageData();
	// The pointer only moves forward, which relies on the faces lying back to back; no mip chain
	// is asked for. The fill is not told the face, so the six faces get the same image.
	for (int face = 0; face < 6; ++face)
		for (int y = 0; y < size; ++y)
			for (int x = 0; x < size; ++x, pixel += step)
				fill(pixel, x, y, size, size);
	texture->UpdateImageDataDontTouchMipmap();
	return texture;
}
}

Texture2D* CreateBuiltinTexture(int width, int height, int format, BuiltinTextureFill fill, bool mipMaps)
{
	Texture2D* texture = ProduceRunTimeTexture<Texture2D>();
	if (!texture->InitTexture(width, height, format, mipMaps ? kTextureInitMipMap : 0, 1))
		return texture;
	texture->GetSettings().m_Aniso = 0;
	const int step = PixelStep(format);
	uint8_t* pixel = texture->GetRawImageData();
	// Only the base level is filled here; with mipMaps set, the smaller levels are left to
	// UpdateImageData.
	for (int y = 0; y < height; ++y)
		for (int x = 0; x < width; ++x, pixel += step)
			fill(pixel, x, y, width, height);
	Upload(*texture, mipMaps);
	return texture;
}

void GenerateBuiltinTextures()
{
	if (s_Generated)
		return;
	// Set before the work starts, so a run that found no device is not repeated later.
	s_Generated = true;

	Texture2D* bump = CreateBuiltinTexture(4, 4, kTexFormatRGBA32, FillFlatNormal, false);
	SetBuiltinTexEnv(*bump, kShaderTexEnvBump, 70);

	Texture2D* white = CreateBuiltinTexture(4, 4, kTexFormatRGBA32, FillWhite, false);
	s_WhiteTexture = white;
	SetBuiltinTexEnv(*white, kShaderTexEnvWhite, kShaderVecWhiteTexelSize);

	// One black texture serves five environments, so the lightmap names read zero until something
	// else is bound to them.
	Texture2D* black = CreateBuiltinTexture(4, 4, kTexFormatRGBA32, FillBlack, false);
	s_BlackTexture = black;
	SetBuiltinTexEnv(*black, kShaderTexEnvBlack, 64);
	SetBuiltinTexEnv(*black, kShaderTexEnvLightmap, 71);
	SetBuiltinTexEnv(*black, kShaderTexEnvOrvexLightmap, 72);
	SetBuiltinTexEnv(*black, kShaderTexEnvOrvexLightmapInd, 73);
	SetBuiltinTexEnv(*black, kShaderTexEnvOrvexLightmapThird, 74);

	Texture2D* rotation = CreateBuiltinTexture(16, 16, kTexFormatRGBA32, FillRandomRotation, false);
	SetBuiltinTexEnv(*rotation, kShaderTexEnvRandomRotation16, 78);

	Texture2D* red = CreateBuiltinTexture(4, 4, kTexFormatRGBA32, FillRed, true);
	SetBuiltinTexEnv(*red, kShaderTexEnvRed, 65);

	Texture2D* gray = CreateBuiltinTexture(4, 4, kTexFormatRGBA32, FillGray, false);
	SetBuiltinTexEnv(*gray, kShaderTexEnvGray, 66);
	SetBuiltinTexEnv(*gray, kShaderTexEnvGrey, 67);

	Texture2D* ramp = CreateBuiltinTexture(256, 2, kTexFormatRGBA32, FillRamp, false);
	ClampAndApply(*ramp);
	SetBuiltinTexEnv(*ramp, kShaderTexEnvGrayscaleRamp, 68);
	SetBuiltinTexEnv(*ramp, kShaderTexEnvGreyscaleRamp, 69);

	// The falloff spot gets no shader environment; it is reached through GetBuiltinTextureB.
	Texture2D* falloff = CreateBuiltinTexture(64, 64, kTexFormatAlpha8, FillFalloff, false);
	ClampAndApply(*falloff);
	s_FalloffTexture = falloff;

	// Format and fill function must be chosen by the same flag, because the 16-bit fill would
	// overrun one-byte pixels.
	const bool sixteenBit = gGraphicsCaps.supportsTextureFormat[kTexFormatAlpha16];
	Texture2D* attenuation = CreateBuiltinTexture(1024, 1, sixteenBit ? kTexFormatAlpha16 : kTexFormatAlpha8,
	                                              sixteenBit ? FillAttenuation16 : FillAttenuation8, false);
	ClampAndApply(*attenuation);
	s_AttenuationTexture = attenuation;

	// The neutral grey stands in both for 2D and for a texture of unspecified dimension.
	Texture2D* defaultTexture = CreateBuiltinTexture(16, 16, kTexFormatRGBA32, FillDefault, false);
	SetDefaultTextureForDimension(kTexDim2D, defaultTexture->GetTextureID());
	SetDefaultTextureForDimension(kTexDimAny, defaultTexture->GetTextureID());

	if (gGraphicsCaps.has3DTextures)
		SetDefaultTextureForDimension(kTexDim3D, CreateBuiltinTexture3D(1, 1, 1, kTexFormatRGBA32, FillDefault3D)->GetTextureID());
	if (gGraphicsCaps.hasCubeMaps)
	{
		Cubemap* cube = CreateBuiltinCubemap(1, kTexFormatRGBA32, FillDefault);
		ClampAndApply(*cube);
		SetDefaultTextureForDimension(kTexDimCUBE, cube->GetTextureID());
	}
	if (gGraphicsCaps.has3DTextures)
	{
		Texture3D* dither = CreateBuiltinTexture3D(4, 4, 16, kTexFormatAlpha8, FillDitherMask);
		// These settings change after the texture was created and uploaded, so ApplySettings has
		// to follow them.
		dither->GetSettings().m_FilterMode = 0;
		dither->GetSettings().m_Aniso = 0;
		dither->ApplySettings();
		SetBuiltinTexEnv(*dither, kShaderTexEnvDitherMaskLOD, 77);
	}
}

Texture2D* GetWhiteTexture() { return s_WhiteTexture; }
Texture2D* GetBuiltinTextureB() { return s_FalloffTexture; }
int GetBuiltinTextureC()
{
	// Resolves the reference once, then tests it, so the result is 0 before generation.
	Texture2D* black = s_BlackTexture;
	return black ? black->GetTextureID() : 0;
}
Texture2D* GetBuiltinAttenuationTexture() { return s_AttenuationTexture; }

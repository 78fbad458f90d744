// Feeds outside bytes to the image and texture readers: JPEG and PNG decoding into a texture,
// a Texture2D read from serialized bytes (then uploaded and extracted), PVRTC decoding, and
// the lightmap settings read from serialized bytes (then woken, building their table).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/tests/ObjectModelTestSupport.h"
#include "Runtime/Graphics/Image/PVRTCDecompressor.h"
#include "Runtime/Graphics/ImageDecoder.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/tests/RecordingGfxDevice.h"

// The first input byte, modulo 4, picks one reader, and the bytes after it are that reader's whole
// input. A single recording device is made on the first run and kept for later ones, with its
// lists emptied before the dispatch. Targets that need an object create it and destroy it before
// they return, so no object passes from one run to the next.
void RegisterTestClassCallbacks()
{
    RegisterClass<Texture2D>();
    RegisterClass<LightmapSettings>();
}

namespace
{
void FuzzCodecs(const uint8_t* data, size_t size)
{
    Texture2D* texture = NewTestObject<Texture2D>();
    LoadMemoryImageIntoTexture(*texture, data, size, false, false);
    DestroyOneObject(texture);
}

void FuzzSerializedTexture(const uint8_t* data, size_t size)
{
    Texture2D* texture = NewTestObject<Texture2D>();
    ReadObjectBytes(*texture, std::vector<uint8_t>(data, data + size));
    texture->CheckConsistency();
    // Bytes that leave the texture without pixel data end here, because the upload and the
    // extraction work on those pixels.
    if (texture->GetRawImageData())
    {
        texture->AwakeFromLoad(0);
        Image image(16, 16, kTexFormatRGBA32);
        texture->ExtractImage(image);
    }
    DestroyOneObject(texture);
}

void FuzzLightmapSettings(const uint8_t* data, size_t size)
{
    LightmapSettings* settings = NewTestObject<LightmapSettings>();
    ReadObjectBytes(*settings, std::vector<uint8_t>(data, data + size));
    settings->AwakeFromLoad(0);
    // The input length sets how many default entries are appended, from 0 to 299: 700 bytes append
    // 100.
    settings->AppendLightmaps(std::vector<LightmapData>(size % 300));
    DestroyOneObject(settings);
}

void FuzzPVRTC(const uint8_t* data, size_t size)
{
    // The subtraction below is unsigned, so an input without both header bytes must leave first.
    if (size < 2)
        return;
    // Two header bytes choose the case: formats 30 to 33, then two exponents of three bits for
    // sides from 1 to 128. A second byte of 0x1A gives width 4 (low bits 2) and height 8 (next
    // bits 3).
    const int format = 30 + (data[0] & 3);
    const int width = 1 << (data[1] & 7), height = 1 << ((data[1] >> 3) & 7);
    const size_t needed = CalculateImageSize(width, height, format);
    // The decoder is passed no input length, so the block data must be complete before the call.
    if (size - 2 < needed)
        return;
    std::vector<uint8_t> out(static_cast<size_t>(width) * height * 4);
    DecompressPVRTC(format, width, height, data + 2, out.data());
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static RecordingGfxDevice* device = [] {
        EnsureObjectModelInitialized();
        return new RecordingGfxDevice();
    }();
    (void)device;
    if (size < 1)
        return 0;
    // The device outlives the run, so these lists would otherwise grow with the number of inputs.
    device->uploads.clear();
    device->params.clear();
    device->deleted.clear();
    switch (data[0] % 4)
    {
    case 0: FuzzCodecs(data + 1, size - 1); break;
    case 1: FuzzSerializedTexture(data + 1, size - 1); break;
    case 3: FuzzLightmapSettings(data + 1, size - 1); break;
    default: FuzzPVRTC(data + 1, size - 1); break;
    }
    return 0;
}

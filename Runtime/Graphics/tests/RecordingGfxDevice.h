/*
 * Stands in for a GLES device in tests: texture calls are appended to vectors instead of reaching
 * a GPU, so a test can inspect what was requested and in what order. Constructing the device makes
 * it the global one and destroying it clears the global pointer, so engine code that uses the
 * global device ends up here for the object's lifetime.
 */
#pragma once
// A device that records the texture calls the engine makes, installed as the global device.

#include <vector>

#include "Runtime/GfxDevice/GLESCommon.h"

class RecordingGfxDevice : public GfxDeviceGLESCommon
{
public:
    // One record type serves 2D, sub-region, cube and volume uploads. Fields without a meaning for
    // a given call are reused or set to 0, so read a record according to the vector it is in.
    struct Upload
    {
        int textureID, dimension, width, height, format, mipCount, masterLimit, usage;
        bool firstUpload;
        std::vector<uint8_t> data;
    };
    struct Params
    {
        int textureID, dimension, filter, wrap, aniso;
        bool hasMipMaps;
    };

    RecordingGfxDevice() { SetGfxDevice(this); }
    // Clears the global device rather than restoring an earlier one, so two of these must not
    // overlap in lifetime.
    ~RecordingGfxDevice() override { SetGfxDevice(nullptr); }

    bool IsProgrammablePipeline() const override { return true; }
    void SetBlendState(const DeviceBlendState*, float) override {}

    void UploadTexture2D(int textureID, int dimension, const uint8_t* data, int dataSize, int width, int height,
                         int format, int mipCount, bool firstUpload, int masterTextureLimit, int usage) override
    {
        // The initializer follows the member order of Upload, not the parameter order: usage comes
        // before firstUpload. The bytes are copied, so the record stays valid after the caller
        // frees its buffer; data must cover dataSize bytes.
        uploads.push_back({textureID, dimension, width, height, format, mipCount, masterTextureLimit, usage, firstUpload,
                           std::vector<uint8_t>(data, data + dataSize)});
    }
    void SetTextureParams(int textureID, int dimension, int filter, int wrap, int aniso, bool hasMipMaps) override
    {
        params.push_back({textureID, dimension, filter, wrap, aniso, hasMipMaps});
    }
    void UploadTextureSubData2D(int textureID, const uint8_t* data, int dataSize, int mipLevel, int x, int y, int width,
                                int height, int format) override
    {
        // The level goes into mipCount, and the x and y offsets are not recorded.
        subUploads.push_back({textureID, kTexDim2D, width, height, format, mipLevel, 0, 0, false,
                              std::vector<uint8_t>(data, data + dataSize)});
    }
    void DeleteTexture(int textureID) override { deleted.push_back(textureID); }
    void UploadTextureCube(int textureID, const uint8_t* data, int dataSize, int faceDataSize, int size, int format,
                           int mipCount, bool firstUpload, int) override
    {
        cubeUploads.push_back({textureID, kTexDimCUBE, size, size, format, mipCount, faceDataSize, 0, firstUpload,
                               std::vector<uint8_t>(data, data + dataSize)});
    }

    void UploadTexture3D(int textureID, const uint8_t* data, int dataSize, int width, int height, int depth,
                         int format, int mipCount, bool firstUpload) override
    {
        // masterLimit holds the depth
        volumeUploads.push_back({textureID, kTexDim3D, width, height, format, mipCount, depth, 0, firstUpload,
                                 std::vector<uint8_t>(data, data + dataSize)});
    }

    std::vector<Upload> uploads;
    std::vector<Upload> volumeUploads;
    std::vector<Upload> cubeUploads; // masterLimit holds the face size
    std::vector<Upload> subUploads;  // mipCount holds the level
    std::vector<Params> params;
    std::vector<int> deleted;
};

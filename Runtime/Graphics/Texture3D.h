#pragma once
// A volume texture: its images are the slices. Only the built-in textures create them.

#include "Runtime/Graphics/Texture2D.h"

class Texture3D : public Texture2D
{
    REGISTER_DERIVED_CLASS(Texture3D, Texture2D)
    DECLARE_OBJECT_SERIALIZE(Texture3D)
public:
    Texture3D(MemLabelId label, ObjectCreationMode mode) : Texture2D(label, mode) {}

    int GetDimension() const override { return kTexDim3D; }
    bool InitTexture(int width, int height, int format, unsigned flags = 0, int depth = 1) override;
    void UploadTexture(bool reupload) override;
    int GetMipCount() const override;
};

#pragma once
// Six square faces of one power-of-two size, uploaded as a cube texture.

#include "Runtime/Graphics/Texture2D.h"

class Cubemap : public Texture2D
{
    REGISTER_DERIVED_CLASS(Cubemap, Texture2D)
    DECLARE_OBJECT_SERIALIZE(Cubemap)
public:
    Cubemap(MemLabelId label, ObjectCreationMode mode) : Texture2D(label, mode) {}

    int GetDimension() const override { return kTexDimCUBE; }
    bool InitTexture(int width, int height, int format, unsigned flags = 0, int imageCount = 6) override;
    void UploadTexture(bool reupload) override;
};

// Reads what GLDrawCapture.cpp writes, with every count bounded before it is allocated.
#include "bench/player/GLDrawCapture.h"

#include <cstdio>
#include <memory>

namespace
{
// Indices are 2 bytes each, so they can address no more than 65536 vertices.
const uint32_t kMaxVertices = 65536;
const uint32_t kMaxIndices = 1u << 20;
// At this limit a texture takes 4096 * 4096 * 4 bytes, 64 MiB.
const int32_t kMaxTextureSide = 4096;

// Borrows the file without closing it. A short read counts as failure, while a read of zero bytes
// succeeds, so a draw with no vertices or indices is accepted. Value copies raw bytes, so T must
// be trivially copyable and match the writer's size and byte order.
struct Reader
{
    FILE* file;
    bool Read(void* data, size_t size) { return std::fread(data, 1, size, file) == size; }
    template<class T>
    bool Value(T& value) { return Read(&value, sizeof(value)); }
};

// The order of the reads is the file format; it has to change together with the writer.
bool ReadDraw(Reader& in, CapturedDraw& draw)
{
    uint32_t vertices = 0, indices = 0;
    if (!in.Read(draw.mvp, sizeof(draw.mvp)) || !in.Read(draw.constantColor, sizeof(draw.constantColor)) ||
        !in.Value(draw.texture) || !in.Value(draw.blendSource) || !in.Value(draw.blendDestination) ||
        !in.Value(draw.depthTest) || !in.Value(draw.depthWrite) || !in.Value(draw.cull) || !in.Value(draw.scissor) ||
        !in.Read(draw.scissorBox, sizeof(draw.scissorBox)) || !in.Value(vertices) ||
        vertices > kMaxVertices)
        return false;
    draw.vertices.resize(vertices);
    if (!in.Read(draw.vertices.data(), vertices * sizeof(CapturedVertex)) || !in.Value(indices) || indices > kMaxIndices)
        return false;
    draw.indices.resize(indices);
    return in.Read(draw.indices.data(), indices * 2);
}

bool ReadTexture(Reader& in, CapturedTexture& texture)
{
    if (!in.Value(texture.name) || !in.Value(texture.width) || !in.Value(texture.height) || texture.width < 1 ||
        texture.height < 1 || texture.width > kMaxTextureSide || texture.height > kMaxTextureSide)
        return false;
    // The cast comes first so that the whole product is computed in size_t.
    texture.rgba.resize(size_t(texture.width) * texture.height * 4);
    return in.Read(texture.rgba.data(), texture.rgba.size());
}
} // namespace

// Appends to frames without clearing it, and after a failure leaves in it whatever was read so
// far.
bool ReadCapturedFrames(const std::string& path, CapturedFrames& frames)
{
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file)
        return false;
    Reader in{ file.get() };
    uint8_t tag = 0;
    // Running out of data at a tag ends the loop normally; a file cut off inside a record fails in
    // that record's own reads.
    while (in.Value(tag))
    {
        if (tag == kCaptureFrame)
            frames.frames.emplace_back();
        else if (tag == kCaptureTarget)
        {
            if (!in.Value(frames.colorFormat) || !in.Value(frames.depthFormat) || !in.Value(frames.stencilFormat))
                return false;
        }
        else if (tag == kCaptureTexture)
        {
            // Textures belong to the whole capture, so those that come before the first frame are
            // kept, unlike events.
            frames.textures.emplace_back();
            if (!ReadTexture(in, frames.textures.back()))
                return false;
        }
        else if (tag == kCaptureClear || tag == kCaptureDraw)
        {
            // The event is read even when it will be dropped, because the next tag starts right
            // after its data.
            CapturedEvent event;
            if (tag == kCaptureClear ? !in.Value(event.clearMask) || event.clearMask == 0 : !ReadDraw(in, event.draw))
                return false;
            // Events before the first frame (start-up) are not part of any frame.
            if (!frames.frames.empty())
                frames.frames.back().push_back(std::move(event));
        }
        else
            return false;
    }
    // A file with no frame, even one that holds textures, counts as a failure.
    return !frames.frames.empty();
}

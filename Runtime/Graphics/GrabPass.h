#pragma once
// Grab passes: what has been drawn so far, copied into temporary render
// textures that later passes read as global texture properties.

#include <cstddef>

class RenderTexture;

namespace Tintscape
{
class Pass;

class GrabPass
{
public:
    // The global texture an unnamed grab pass fills; interned at start-up.
    static constexpr const char* kDefaultTextureName = "_GrabTexture";

    // Grabs into the default texture (again each time) or a named one (once per camera).
    static void Apply(const Pass& pass);
    // Gives every grab texture back to the temporary pool; at the end of each camera.
    static void ReleaseGrabTexture();
    // Forgets them without giving them back (shut-down).
    static void Cleanup();
    static RenderTexture* GetDefaultTexture();
    static size_t GetNamedCount();
};
} // namespace Tintscape

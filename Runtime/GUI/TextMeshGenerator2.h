#pragma once
// The immediate-mode GUI's texts: each laid out once into a mesh of one quad
// per character, with the pen position before every character kept for
// cursor placement and hit testing, cached by text and layout parameters and
// freed once unused for six frames.

#include <vector>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GUI/TextUtil.h"
#include "Runtime/Numerics/Rect.h"
#include "Runtime/Numerics/Vector2.h"
#include "Runtime/Numerics/Vector3.h"

class ChannelAssigns;
class Font;
class Mesh;

class TextMeshGenerator2
{
public:
    // The cached generator for these parameters, made when none matches; alignment 9 matches any.
    static TextMeshGenerator2& Get(const UTF16String& text, Font* font, int alignment, float wrapWidth, float tabSize,
        int fontSize, int fontStyle);
    static void GarbageCollect();
    static void Flush();
    static size_t GetCacheSize();

    ~TextMeshGenerator2();

    // Draws the mesh with the current pass and marks the generator used this frame.
    void Render(const ChannelAssigns& channels);
    Vector2f GetRawTextOffset(const Rectf& rect) const;
    Vector2f GetCursorPosition(const Rectf& rect, int index) const;
    int GetCursorIndexAtPosition(const Rectf& rect, const Vector2f& point) const;

    float GetWidth() const { return m_TextRect.width; }
    float GetHeight() const { return m_TextRect.height; }
    const Rectf& GetTextRect() const { return m_TextRect; }
    Mesh* GetMesh() const { return m_Mesh; }
    const std::vector<Vector2f>& GetCursorPositions() const { return m_CursorPositions; }
    int GetLastUsedFrame() const { return m_LastUsedFrame; }
    Font* GetFont() const;

private:
    TextMeshGenerator2(const UTF16String& text, Font* font, int alignment, float wrapWidth, float tabSize, int fontSize,
        int fontStyle);
    void Generate();
    void AlignLine(float width, int first, int count);
    void OffsetQuads(int first, int count, float dx, float dy);
    float LineHeight() const;

    float m_WrapWidth;
    int m_Alignment;
    float m_TabSize;
    PPtr<Font> m_Font;
    int m_FontSize;
    int m_FontStyle;
    Rectf m_TextRect;
    UTF16String m_Text;
    Mesh* m_Mesh = nullptr;
    std::vector<Vector2f> m_CursorPositions;
    int m_LastUsedFrame = 0;
    // The generation's quads: 4 per slot, written into the mesh at the end.
    std::vector<Vector3f> m_Positions;
};

// Installs the cache's flush with the fonts (a rebuilt atlas drops its meshes).
void RegisterTextMeshGeneratorFlush();

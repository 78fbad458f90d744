#pragma once
// A text shown in the scene as a generated mesh that the game object's mesh
// renderer draws. The player registers no such class; the fonts rebuild every
// text mesh that exists after their characters change.

#include <string>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"

class Font;
class Mesh;

enum { ClassID_TextMesh = 102 };

class TextMesh : public Component
{
    REGISTER_DERIVED_CLASS(TextMesh, Component)
public:
    TextMesh(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    ~TextMesh() override;

    Mesh* GetMesh();
    Font* GetFont() const;
    void ApplyToMesh();

    std::string m_Text;
    PPtr<Font> m_Font;
    float m_ZOffset = 0;
    int16_t m_Alignment = 0;
    int16_t m_Anchor = 0;
    float m_CharacterScale = 1;
    float m_LineSpacing = 1;
    float m_TabSize = 4;
    int m_FontSize = 0;
    int m_FontStyle = 0;

private:
    Mesh* m_Mesh = nullptr;
};

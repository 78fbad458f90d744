/*
 * Registers the classes that the font tests create and supplies their fixture and builders.
 * Objects made through Track are remembered by instance ID and destroyed in TearDown.
 */
#include "Runtime/Filters/Misc/tests/FontTestSupport.h"

#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Filters/Misc/TextMesh.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
// The array exists for its initializers, which add the registrations during static initialization,
// before a test runs.
[[maybe_unused]] const int s_Registrations[] = {
    AddTestClassRegistration(&RegisterClass<Font>),
    AddTestClassRegistration(&RegisterClass<Texture2D>),
    AddTestClassRegistration(&RegisterClass<Shader>),
    AddTestClassRegistration(&RegisterClass<Material>),
    AddTestClassRegistration(&RegisterClass<Mesh>),
    AddTestClassRegistration(&RegisterClassWithCallbacks<MeshRenderer>),
    AddTestClassRegistration(&RegisterClass<TextMesh>),
};
}

std::vector<std::string> LogLines(const LogCapture& log)
{
    std::vector<std::string> lines;
    // Taken by value, since the line ends are cut from the copy. A message of nothing but line
    // ends stays as an empty line, so the count still matches.
    for (std::string message : log.Messages())
    {
        while (!message.empty() && message.back() == '\n')
            message.pop_back();
        lines.push_back(message);
    }
    return lines;
}

CharacterInfo MakeCharacter(unsigned index, const Rectf& vert, float advance, const Rectf& uv)
{
    CharacterInfo info;
    info.index = index;
    info.vert = vert;
    info.width = advance;
    info.uv = uv;
    return info;
}

void FontTest::TearDown()
{
    // Looking the IDs up again skips objects that a test has already destroyed.
    for (int id : m_Objects)
        if (Object* object = Object::IDToPointer(id))
            DestroyOneObject(object);
    m_Objects.clear();
    GameObjectTest::TearDown();
}

// Reset but not woken, so a test can fill the tables first and then call AwakeFromLoad.
Font& FontTest::NewFont()
{
    Font& font = Track(NewTestObject<Font>());
    font.Reset();
    return font;
}

Font& FontTest::NewRectangleFont(const std::vector<CharacterInfo>& characters, float lineSpacing)
{
    Font& font = NewFont();
    font.SetGridFont(false);
    font.SetLineSpacingValue(lineSpacing);
    // Copied element by element because the font's container uses its own allocator and is a
    // different type.
    font.GetCharacterRectsForWriting().assign(characters.begin(), characters.end());
    font.AwakeFromLoad(1);
    return font;
}

#pragma once
// Fonts built in code for the font, atlas and layout tests.

#include <vector>

#include "Runtime/BaseClasses/tests/GameObjectTestFixture.h"
#include "Runtime/Filters/Misc/Font.h"

// The captured messages without their line ends.
std::vector<std::string> LogLines(const LogCapture& log);

// A character of a rectangle font: quad (x, y, width, height), advance, index.
CharacterInfo MakeCharacter(unsigned index, const Rectf& vert, float advance, const Rectf& uv = Rectf(0, 0, 0.1F, 0.1F));

class FontTest : public GameObjectTest
{
protected:
    void TearDown() override;
    // A rectangle font (woken) holding the characters.
    Font& NewRectangleFont(const std::vector<CharacterInfo>& characters, float lineSpacing = 20);
    Font& NewFont();
    template<class T>
    T& Track(T* object)
    {
        m_Objects.push_back(object->GetInstanceID());
        return *object;
    }
    std::vector<int> m_Objects;
};

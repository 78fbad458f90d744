// libFuzzer entry: reads arbitrary bytes as a stored font, either as they come
// or patched into a valid stored rectangle, grid or dynamic font, wakes it and
// lays a text out with it.
#include <vector>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextLayout.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/TransferUtility.h"

namespace
{
// Registers the base classes ahead of Font and Texture2D, then initializes the whole set in one
// go. This has to happen before the first NewFont, which produces its object by class ID.
void InitializeClasses()
{
    RegisterMaximumClassID(kPlayerMaximumClassID);
    RegisterClass<EditorExtension>();
    RegisterClass<NamedObject>();
    RegisterClass<Font>();
    RegisterClass<Texture2D>();
    Object::InitializeAllClasses();
}

// The caller owns the font and ends it with DestroyOneObject.
Font* NewFont()
{
    Font* font = static_cast<Font*>(Object::Produce(ClassID(Font), 0, kMemBaseObject, kCreateObjectDefault));
    font->Reset();
    return font;
}

// Kind 0 is a rectangle font, 1 a grid font and 2 a dynamic one. The tables hold awkward entries
// too: a character whose index is left unset and two advances for 'A'. The font is written without
// being woken, so the unset index goes into the bytes as it is.
std::vector<uint8_t> ValidFont(int kind)
{
    Font* font = NewFont();
    font->SetName("Fuzz");
    font->SetGridFont(kind == 1);
    font->SetConvertCase(kind == 2 ? kDynamicFont : kind);
    CharacterInfo a;
    a.index = 'A';
    a.vert = Rectf(0, 0, 5, -7);
    a.width = 6;
    CharacterInfo unset;
    unset.vert = Rectf(1, 1, 2, 2);
    unset.width = 3;
    font->GetCharacterRectsForWriting() = {a, unset};
    font->GetKerningValuesForWriting() = {{'A', 'B', -1}, {'B', 'A', 2}};
    font->GetPerCharacterKerningForWriting() = {{'A', 2}, {'A', 3}};
    font->GetFontNamesForWriting() = {"Sans"};
    font->GetFontDataForWriting() = {'t', 't', 'f'};
    font->SetFontSize(14);
    std::vector<uint8_t> bytes;
    WriteObjectToByteArray(*font, bytes);
    DestroyOneObject(font);
    return bytes;
}

// Runs one font through reading, waking, layout, queries and writing. The results are not compared
// with anything; a run fails by crashing or by a sanitizer report.
void Exercise(const std::vector<uint8_t>& bytes)
{
    Font* font = NewFont();
    ReadObjectFromByteArray(*font, bytes);
    font->AwakeFromLoad(1);
    TextLayoutSettings settings;
    settings.Init();
    settings.SetFont(font);
    // Nine code units: a tab, a line break, a space, the pairs AB and BA, and U+0161 from two
    // bytes. The space after \xA1 also ends the hex escape, which would otherwise swallow the B
    // and A.
    settings.SetText("AB\tA\n\xC5\xA1 BA");
    settings.lineSpacing = 1;
    settings.tabWidth = 8;
    settings.anchor = 4;
    settings.alignment = 1;
    settings.pixelCorrect = true;
    settings.CacheCharacters();
    std::vector<TextVertex> vertices(4 * settings.text.size());
    std::vector<uint16_t> indices(6 * settings.text.size());
    int vertexCount = 0, indexCount = 0;
    AABB bounds;
    LayoutTextMesh(settings, vertices.data(), indices.data(), vertexCount, indexCount, bounds);
    font->GetGridPixelScale();
    font->GetTabUnitWidth();
    font->HasCharacter('A', 20, 1);
    std::vector<uint8_t> again;
    WriteObjectToByteArray(*font, again);
    DestroyOneObject(font);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The comma expression runs the registration once, on the first call, and ahead of the fonts
    // below, which depend on it.
    static bool initialized = (InitializeClasses(), true);
    static const std::vector<uint8_t> valid[3] = {ValidFont(0), ValidFont(1), ValidFont(2)};
    (void)initialized;
    if (size == 0)
        return 0;
    if (data[0] < 64)
    {
        Exercise(std::vector<uint8_t>(data + 1, data + size));
        return 0;
    }
    // Patches of (offset, value) into a valid stored font.
    std::vector<uint8_t> bytes = valid[data[0] % 3];
    // Input 64, 5, 9 picks kind 64 % 3 = 1 and sets byte 5 to 9. The remainder keeps offsets
    // inside the data, a one-byte offset reaches the first 256 bytes at most, and an odd last byte
    // is ignored.
    for (size_t at = 1; at + 2 <= size; at += 2)
        bytes[data[at] % bytes.size()] = data[at + 1];
    Exercise(bytes);
    return 0;
}

/*
 * Stores a text in the asset, falling back to its bytes below 127 when the UTF-8 check rejects it,
 * and registers the class for serialization.
 */
#include "Runtime/Mono/TextAsset.h"

#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

namespace
{
// Whether the runtime could make a managed string of the text: well-formed UTF-8.
bool IsValidUtf8(const std::string& text)
{
    size_t i = 0;
    while (i < text.size())
    {
        unsigned char c = (unsigned char)text[i];
        int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
        // A lead byte needs its continuation bytes inside the text: 0xC3 at index 4 of 5 bytes
        // gives 4 + 1 >= 5 and fails.
        if (extra < 0 || i + extra >= text.size() + (extra == 0 ? 1 : 0))
            return false;
        for (int k = 1; k <= extra; k++)
            if (((unsigned char)text[i + k] >> 6) != 0x2)
                return false;
        i += extra + 1;
    }
    return true;
}
}

void TextAsset::SetScriptText(const std::string& text, bool raw)
{
    m_Script = text;
    if (raw || IsValidUtf8(text))
        return;
    m_Script.clear();
    for (char c : text)
        if ((unsigned char)c < 127)
            m_Script += c;
}

IMPLEMENT_CLASS(TextAsset)
IMPLEMENT_OBJECT_SERIALIZE(TextAsset)

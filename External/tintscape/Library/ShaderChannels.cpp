/*
 * Finds a channel by upper-casing a copy of the name and returning its position in a fixed table,
 * so the table's order is the numbering.
 */
#include "External/tintscape/Library/ShaderChannels.h"

#include "Runtime/Utilities/Word.h"

int GetShaderChannelFromName(const std::string& name)
{
    static const char* const kNames[] = {"VERTEX", "NORMAL", "COLOR", "TEXCOORD", "TEXCOORD1", "TANGENT"};
    std::string upper(name);
    for (char& c : upper)
        c = ToUpperChar(c);
    for (int i = 0; i < (int)(sizeof(kNames) / sizeof(kNames[0])); ++i)
        if (upper == kNames[i])
            return i;
    return -1;
}

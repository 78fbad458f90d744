/*
 * Splits pass references into shader and pass names, and keeps one shared stack of shader names
 * that refuses a name already on it.
 */
#include "External/tintscape/Library/UsePass.h"

#include <algorithm>

#include "External/tintscape/Library/ShaderErrors.h"

namespace Tintscape
{
namespace
{
// Longer shader-name parts are cut, as the name buffer holds 255 bytes.
const size_t kMaxShaderNameLength = 255;
}

bool SplitUsePassName(const std::string& name, std::string& shaderName, std::string& passName, ShaderErrors& errors)
{
    size_t slash = name.rfind('/');
    if (slash == std::string::npos || slash == 0)
    {
        errors.Add("UsePass: unable to separate shader/passname part in '" + name + "'", -1, false);
        return false;
    }
    shaderName = name.substr(0, std::min(slash, kMaxShaderNameLength));
    // "Shader/Name/PASSNAME" gives "Shader/Name" and "PASSNAME". A trailing slash gives an empty
    // pass name and still succeeds.
    passName = name.substr(slash + 1);
    return true;
}

bool ShaderBuildStack::Enter(const std::string& shaderName)
{
    if (Contains(shaderName))
        return false;
    m_Names.push_back(shaderName);
    return true;
}

// Call this only after an Enter that returned true; after a refused one it would remove another
// shader's name.
void ShaderBuildStack::Leave()
{
    if (!m_Names.empty())
        m_Names.pop_back();
}

bool ShaderBuildStack::Contains(const std::string& shaderName) const
{
    for (const std::string& n : m_Names)
        if (n == shaderName)
            return true;
    return false;
}

ShaderBuildStack& GetShaderBuildStack()
{
    static ShaderBuildStack stack;
    return stack;
}
} // namespace Tintscape

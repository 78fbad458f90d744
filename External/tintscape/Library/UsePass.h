#pragma once
// UsePass references ("Shader/Name/PASSNAME") and the guard that keeps their
// resolution from going round in circles.

#include <string>
#include <vector>

namespace Tintscape
{
class ShaderErrors;

// Splits at the last slash; false (reported) when there is none or it comes first.
bool SplitUsePassName(const std::string& name, std::string& shaderName, std::string& passName, ShaderErrors& errors);

// The shaders whose conversion is in progress, innermost last. A shader that
// asks (directly or through others) for passes of one of them gets none.
class ShaderBuildStack
{
public:
    // False when the shader is already being built: resolving it again would loop.
    bool Enter(const std::string& shaderName);
    void Leave();
    bool Contains(const std::string& shaderName) const;
    size_t Depth() const { return m_Names.size(); }

private:
    std::vector<std::string> m_Names;
};
ShaderBuildStack& GetShaderBuildStack();
} // namespace Tintscape

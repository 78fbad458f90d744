#pragma once
// The run-time form of one shader text: sub-shaders of passes, the sub-shader
// each render path draws with, queue and tags.
#include <climits>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Tintscape
{
class Pass;
class PropertySheet;
class IntShader;

enum RenderPath
{
    kRenderPathVertex = 0,
    kRenderPathVertexLightmaps,
    kRenderPathForward,
    kRenderPathPrePass,
    kRenderPathCount
};

enum { kDefaultRenderQueue = 2000 };

// The render-path bits (1 << RenderPath) whose passes a light mode marks: none for the modes
// that serve no one path (always, forward-add, the shadow passes).
uint32_t RenderPathBits(int lightMode);

class SubShader
{
public:
    SubShader() {}
    // A fallback copy: shares the passes, recomputes the render paths later.
    SubShader(const SubShader& other);
    SubShader& operator=(const SubShader&) = delete;
    ~SubShader();

    // Takes over the caller's reference.
    void AddPass(Pass* pass);
    bool IsSupported(const PropertySheet* sheet);
    void ComputeRenderPaths();
    void CopyPassesNamed(const std::string& name, SubShader& destination) const;

    int GetPassCount() const { return (int)m_Passes.size(); }
    int GetUsablePassCount() const { return m_UsablePassCount; }
    Pass* GetPass(int index) const { return m_Passes[index]; }

    std::map<int, int> tags;
    uint32_t channels = 0;
    int lod = 0;
    uint32_t renderPathMask = 0;
    bool hasForwardAddPass = false;
    bool forwardAddShadows = false;

private:
    friend class IntShader;
    std::vector<Pass*> m_Passes;
    int m_UsablePassCount = 0;
};

// Finds a shader by name (parsing it when needed): its instance ID and parsed
// form, or null. Installed by the script mapper.
typedef std::function<IntShader*(const std::string& name, int* instanceID)> ParsedShaderFinder;
void SetParsedShaderFinder(ParsedShaderFinder finder);
IntShader* FindParsedShaderByName(const std::string& name, int* instanceID);

// The largest LOD any shader draws with when its own limit is -1.
int GetGlobalMaximumLOD();
void SetGlobalMaximumLOD(int lod);

class IntShader
{
public:
    IntShader();
    IntShader(const IntShader&) = delete;
    IntShader& operator=(const IntShader&) = delete;
    ~IntShader();

    // Takes ownership.
    void AddSubShader(SubShader* subShader) { m_SubShaders.push_back(subShader); }
    void LinkFallback();
    void Finish(const PropertySheet* defaultProperties);
    void SelectSubShaders();

    int GetActiveSubShaderIndex(int renderPath) const { return m_ActiveSubShaders[renderPath]; }
    int GetSubShaderCount() const { return (int)m_SubShaders.size(); }
    SubShader& GetSubShader(int index) const { return *m_SubShaders[index]; }
    int GetRenderQueue() const { return m_RenderQueue; }
    bool GetIgnoreProjector() const { return m_IgnoreProjector; }
    int GetTag(int tagID, bool firstSubShaderOnly) const;

    // Takes over the caller's reference.
    void SetDefaultProperties(PropertySheet* sheet);
    PropertySheet* GetDefaultProperties() const { return m_DefaultProperties; }

    std::string name;
    std::string fallbackName;
    std::vector<std::pair<std::string, std::string>> dependencies;
    std::vector<int> usedShaders;
    int maximumLOD = -1;

private:
    std::vector<SubShader*> m_SubShaders;
    int m_ActiveSubShaders[kRenderPathCount];
    int m_RenderQueue = kDefaultRenderQueue;
    bool m_IgnoreProjector = false;
    PropertySheet* m_DefaultProperties = nullptr;
};

// "Geometry", "Transparent+1", "Overlay-5", ... into a queue number; false when
// the text names no queue (the out value is then unchanged).
bool ParseRenderQueueName(const std::string& text, int& queue);
} // namespace Tintscape

#pragma once
// The shader asset: a text in the shader language and the run-time shader
// parsed from it. A text that does not parse, or whose sub-shaders cannot run
// here, leaves the shader on one shared built-in data set that draws magenta.

#include <string>

#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Utilities/LinkedList.h"

class ChannelAssigns;
class Material;
namespace Tintscape
{
class IntShader;
class Pass;
class PropertySheet;
}

class Shader : public TextAsset
{
    REGISTER_DERIVED_CLASS(Shader, TextAsset)
    DECLARE_OBJECT_SERIALIZE(Shader)
public:
    Shader(MemLabelId label, ObjectCreationMode mode);
    ~Shader() override;

    void AwakeFromLoad(int awakeMode) override;
    // On the loading thread: a shader still on the shared data waits to be parsed on demand.
    void FinishLoadingThreadRead() override;
    const char* GetName() const override { return m_ShaderName.c_str(); }
    // Replaces the text and parses it (the text is kept as given).
    void SetScriptText(const std::string& text, bool raw) override;
    // The same; true when the new text gives a shader of its own.
    bool SetScript(const std::string& text);

    // False while the shader draws with the shared default data.
    bool IsSupported() const;
    // Parses a text kept while no device existed.
    Tintscape::IntShader* GetShaderLabShader() const;
    const ChannelAssigns* SetPass(int subShaderIndex, int passIndex, const Tintscape::PropertySheet* sheet);
    // A copy of the parsed shader's default sheet, owned by the caller.
    Tintscape::PropertySheet* MakeProperties() const;
    const Tintscape::PropertySheet& GetDefaultProperties() const;
    int FindSubShaderWithTagValue(int tagID, int valueID) const;
    int GetActiveSubShaderIndex(int renderPath) const;
    int GetRenderQueue() const;
    // Usable passes of the first sub-shader.
    int GetPassCount() const;

    Tintscape::Pass* GetShadowCasterPass() const { return m_ShadowCasterPass; }
    Tintscape::Pass* GetShadowCollectorPass() const { return m_ShadowCollectorPass; }
    bool GetNeedsParsing() const { return m_NeedsParsing; }

    // Parses the text for the device's renderer; falls back to the shared data.
    void Parse(const std::string& text);
    // Active sub-shaders and the shadow passes of the current data.
    void PostLoad();

    // Materials link themselves while they use this shader.
    List<ListNode<Material>>& GetMaterialList() { return m_Materials; }

    static Shader* GetDefault();
    static void ReloadAllShaders();
    // Frees the shared data and shuts the shader library down.
    static void CleanupEmptyShaderData();

private:
    void ParseIfNeeded() const;
    void FreeOwnData();
    // The shaders the parsed data uses and its fallback, visited but not stored.
    void TransferImpliedReferences(ReferenceRemapTransfer& transfer);

    Tintscape::IntShader* m_Shader = nullptr;
    // The defaults of a text kept unparsed while no device existed.
    Tintscape::PropertySheet* m_PendingProperties = nullptr;
    Tintscape::Pass* m_ShadowCasterPass = nullptr;
    Tintscape::Pass* m_ShadowCollectorPass = nullptr;
    List<ListNode<Material>> m_Materials;
    std::string m_ShaderName;
    bool m_NeedsParsing = false;
};

// The renderer ID the shader library chooses sub-shaders and programs by.
int GetShaderRenderer();

template<class TransferFunction>
void Shader::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        TransferImpliedReferences(transfer);
}

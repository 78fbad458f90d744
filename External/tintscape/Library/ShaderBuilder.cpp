/*
 * Builds the run-time shader objects from parse trees, from the whole shader down to its
 * sub-programs, and creates and destroys the library's shared tables. ParseShader hands the parsed
 * tree to BuildIntShader, which sets the default properties, then builds sub-shaders, then links
 * the fallback; each builder calls the one for the level below. Messages collect in the
 * ShaderErrors passed down, and a stack of shader names stops UsePass lookups from going in
 * circles. A sub-shader that cannot be built is left out while the others are still added. An
 * installed program creator takes precedence over the global device.
 */
#include "External/tintscape/Library/ShaderBuilder.h"

#include "External/tintscape/Library/Pass.h"
#include "External/tintscape/Library/Program.h"
#include "External/tintscape/Library/PropertySheet.h"
#include "External/tintscape/Library/ShaderParser.h"
#include "External/tintscape/Library/UsePass.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Utilities/Word.h"

namespace Tintscape
{
namespace
{
GpuProgramCreator g_GpuProgramCreator = nullptr;
bool g_LibraryInitialized = false;
TexEnv* g_DefaultTexEnvs[kTexDimAny + 1] = {};

// The parser's bindings, target by target.
void CopyChannels(const ParserChannelAssigns& from, ChannelAssigns& to)
{
    // Stops at the smaller of the two target counts, so neither array is indexed past its end. A
    // source of -1 means the target was not bound and is skipped.
    for (int target = 0; target < kParserChannelTargetCount && target < ChannelAssigns::kInputCount; ++target)
        if (from.sourceForTarget[target] != -1)
            to.Bind(from.sourceForTarget[target], target);
}

void BuildDefaultProperties(const ParserShader& tree, PropertySheet& sheet)
{
    for (const ParserProperty& property : tree.properties)
    {
        // Values are stored under the numeric ID of the property name. Floats and ranges use only
        // v[0], while each texture gets a TexEnv of its own, handed over to the sheet.
        int id = GetPropertyNameID(property.name.c_str());
        const float* v = property.value;
        switch (property.kind)
        {
        case kParserPropColor:
            sheet.MarkAsColor(id);
            sheet.SetVector(id, Vector4f(v[0], v[1], v[2], v[3]));
            break;
        case kParserPropVector: sheet.SetVector(id, Vector4f(v[0], v[1], v[2], v[3])); break;
        case kParserPropFloat:
        case kParserPropRange: sheet.SetFloat(id, v[0]); break;
        case kParserPropTexture: sheet.SetTexEnv(id, std::make_unique<TexEnv>(property.texOptions)); break;
        default: break;
        }
    }
}

// Appends the named passes of another shader's first sub-shader; false when none came.
bool AppendUsedPasses(const std::string& usePassName, SubShader& subShader, std::vector<int>& usedShaders,
    ShaderErrors& errors)
{
    std::string shaderName, passName;
    if (!SplitUsePassName(usePassName, shaderName, passName, errors))
        return false;
    ShaderBuildStack& stack = GetShaderBuildStack();
    // A shader still being built cannot lend its passes. If A uses a pass of B and B one of A, the
    // inner lookup of A ends here with false.
    if (stack.Contains(shaderName))
        return false;
    // ParseShaderText clears CurrentShaderName, so a lookup that parses another text would lose
    // the name of the shader being built. It is put back before any result is checked.
    std::string savedName = CurrentShaderName;
    int instanceID = 0;
    IntShader* used = FindParsedShaderByName(shaderName, &instanceID);
    CurrentShaderName = savedName;
    if (used == nullptr)
        return false;
    // The ID is noted before the passes are looked at, so it stays in the list even if no pass
    // matches.
    if (instanceID != 0)
        usedShaders.push_back(instanceID);
    if (used->GetSubShaderCount() == 0)
        return false;
    // Success is judged by growth: going from 2 passes to 3 is true, staying at 2 is false.
    int before = subShader.GetPassCount();
    used->GetSubShader(0).CopyPassesNamed(passName, subShader);
    return subShader.GetPassCount() > before;
}
} // namespace

// Passing null returns BuildSubProgram to using the global device.
void SetGpuProgramCreator(GpuProgramCreator creator) { g_GpuProgramCreator = creator; }

IntShader* ParseShader(const char* text, size_t length, std::unique_ptr<ParserShader>& outTree, ShaderErrors& errors,
    int renderer)
{
    // Entries with the keep flag survive this, and a kept error makes the HasErrors check below
    // fail even if the new text parses well.
    errors.RemoveTransient();
    outTree = ParseShaderText(text, length, renderer, errors);
    if (!outTree || errors.HasErrors())
        return nullptr;
    IntShader* shader = BuildIntShader(*outTree, errors);
    if (shader->GetSubShaderCount() > 0)
        return shader;
    // A shader that switched its fallback off still gives null here, but without the warning.
    // outTree stays filled in both cases.
    if (!outTree->fallbackOff)
        errors.Add("No subshaders can run on this graphics card", -1, true);
    delete shader;
    return nullptr;
}

PropertySheet* ParseDefaultProperties(const char* text, size_t length, int renderer, std::string* outName)
{
    // Messages go to a local list and are dropped with it. outName is written only on success, so
    // on null the caller's string is unchanged.
    ShaderErrors errors;
    std::unique_ptr<ParserShader> tree = ParseShaderText(text, length, renderer, errors);
    if (!tree || errors.HasErrors())
        return nullptr;
    if (outName != nullptr)
        *outName = tree->name;
    PropertySheet* sheet = new PropertySheet();
    BuildDefaultProperties(*tree, *sheet);
    return sheet;
}

IntShader* BuildIntShader(const ParserShader& tree, ShaderErrors& errors)
{
    IntShader* shader = new IntShader();
    shader->name = tree.name;
    // A shader naming itself as fallback gets a warning and no fallbackName. Two empty names also
    // compare equal, but pass silently because there is no fallback to report.
    if (tree.fallback != tree.name)
        shader->fallbackName = tree.fallback;
    else if (!tree.fallback.empty())
        errors.Add(Format("can't fallback to the same shader name '%s'", tree.fallback.c_str()), 0, true);
    shader->dependencies = tree.dependencies;

    PropertySheet* defaults = new PropertySheet();
    BuildDefaultProperties(tree, *defaults);
    shader->SetDefaultProperties(defaults);

    // Passes and fallbacks of the shaders looked up from here must not lead back here.
    ShaderBuildStack& stack = GetShaderBuildStack();
    // Leave is called only if Enter succeeded, which keeps the stack balanced. The fallback is
    // linked while the name is still on it.
    bool entered = stack.Enter(tree.name);
    for (const auto& subShaderTree : tree.subShaders)
        if (SubShader* subShader = BuildSubShader(*subShaderTree, shader->usedShaders, errors))
            shader->AddSubShader(subShader);
    shader->LinkFallback();
    shader->Finish(defaults);
    if (entered)
        stack.Leave();
    return shader;
}

// Works all or nothing: one UsePass that yields no passes makes the result null, and the
// unique_ptr deletes what was built so far. IDs already added to usedShaders remain.
SubShader* BuildSubShader(const ParserSubShader& tree, std::vector<int>& usedShaders, ShaderErrors& errors)
{
    std::unique_ptr<SubShader> subShader(new SubShader());
    for (const auto& pass : tree.passes)
    {
        // The kind decides which derived type the cast below may assume, so the two must agree.
        switch (pass->kind)
        {
        case kParserPassNormal: subShader->AddPass(BuildPass(static_cast<const ParserPass&>(*pass), errors)); break;
        case kParserPassGrab: subShader->AddPass(BuildGrabPass(static_cast<const ParserGrabPass&>(*pass))); break;
        case kParserPassUse:
            if (!AppendUsedPasses(static_cast<const ParserUsePass&>(*pass).name, *subShader, usedShaders, errors))
                return nullptr;
            break;
        }
    }
    MergeTags(subShader->tags, tree.tags);
    subShader->lod = tree.lod;
    return subShader.release();
}

Pass* BuildPass(const ParserPass& tree, ShaderErrors& errors)
{
    Pass* pass = new Pass(kPassNormal);
    // With a device the state objects are created at once. Without one only the values and
    // descriptions are copied, so a shader can still be built.
    if (GfxDevice* device = GetGfxDevicePtr())
        pass->state.Build(tree.state, *device);
    else
        pass->state.CopyFrom(tree.state);
    CopyChannels(tree.state.channels, pass->channels);
    MergeTags(pass->tags, tree.state.tags);
    pass->name = tree.state.name;
    for (int slot = 0; slot < kProgramSlotCount; ++slot)
    {
        if (!tree.programs[slot])
            continue;
        Program* program = BuildProgram(*tree.programs[slot], errors);
        // The channel masks of all programs are combined: masks 3 and 4 give 7. A rejected program
        // contributes 0.
        pass->programChannels |= pass->SetProgram(slot, program);
        // Drops the reference held here since creation; a slot that keeps the program holds its
        // own.
        program->Release();
    }
    pass->stages = tree.stages;
    return pass;
}

Pass* BuildGrabPass(const ParserGrabPass& tree)
{
    Pass* pass = new Pass(kPassGrab);
    pass->name = tree.name;
    MergeTags(pass->tags, tree.tags);
    if (!tree.textureName.empty())
        pass->grabTextureName = GetPropertyNameID(tree.textureName.c_str());
    return pass;
}

Program* BuildProgram(const ParserSubProgramList& list, ShaderErrors& errors)
{
    Program* program = new Program((int)list.size());
    // The entries can be dereferenced because the parser's AppendSubProgram never stores null. An
    // unusable text comes back from BuildSubProgram as null and is passed on with its keywords.
    for (const auto& subProgramTree : list)
        program->AddSubProgram(BuildSubProgram(*subProgramTree, errors),
            ShaderKeywordSet(subProgramTree->keywordsLow, subProgramTree->keywordsHigh));
    return program;
}

SubProgram* BuildSubProgram(const ParserSubProgram& tree, ShaderErrors& errors)
{
    // Checked before anything is allocated, so an unusable text costs no cleanup.
    if (!CheckGpuProgramUsable(tree.text.c_str()))
        return nullptr;
    SubProgram* subProgram = new SubProgram();
    // With neither a creator nor a device the sub-program is still built, only without a GPU
    // program.
    if (g_GpuProgramCreator != nullptr)
        subProgram->SetGpuProgram(g_GpuProgramCreator(*subProgram, tree.text, errors));
    else if (GfxDevice* device = GetGfxDevicePtr())
        subProgram->SetGpuProgram(device->CreateGpuProgram(subProgram, tree.text, errors));
    // Making the GPU program may already have bound channels, since it receives the sub-program.
    // The parsed bindings are used only if it did not, and source 0 (VERTEX) goes to target 1 if
    // those are empty too.
    if (subProgram->GetChannels().IsEmpty())
        CopyChannels(tree.channels, subProgram->GetChannels());
    if (subProgram->GetChannels().IsEmpty())
        subProgram->GetChannels().Bind(0, 1);

    GpuProgramParameters& params = subProgram->GetParams(0);
    auto addValuesAndMatrices = [&params](const std::vector<ParserValueParam>& values,
                                    const std::vector<ParserMatrixParam>& matrices) {
        for (const ParserValueParam& v : values)
            params.AddValueParam(v.registerIndex, v.components, v.name.c_str());
        for (const ParserMatrixParam& m : matrices)
            params.AddMatrixParam(m.registerIndex, m.name.c_str(), m.rows, 4);
        params.MakeReady();
    };
    // Parameters declared before any constant buffer sit in the tree's own lists, later ones in a
    // buffer's lists.
    addValuesAndMatrices(tree.values, tree.matrices);
    if (!tree.constantBuffers.empty())
        addValuesAndMatrices(tree.constantBuffers[0].values, tree.constantBuffers[0].matrices);
    for (const ParserTextureParam& t : tree.textures)
        params.AddTextureParam(t.unit, t.name.c_str(), t.dimension);

    // With a limit of 4 units, a sub-program declaring 5 textures is marked as not supported,
    // while one with 4 passes.
    if (subProgram->GetGpuProgram() != nullptr && (int)tree.textures.size() > gGraphicsCaps.maxTexImageUnits)
        subProgram->GetGpuProgram()->SetNotSupported();
    return subProgram;
}

void InitializeLibrary()
{
    // Repeated calls do nothing until CleanupLibrary resets the flag, so the tables are not
    // allocated twice.
    if (g_LibraryInitialized)
        return;
    g_LibraryInitialized = true;
    SetGlobalMaximumLOD(INT_MAX);
    CreateGlobalProperties();
    // The bound is inclusive because the array has kTexDimAny + 1 entries.
    for (int dimension = 0; dimension <= kTexDimAny; ++dimension)
    {
        g_DefaultTexEnvs[dimension] = new TexEnv();
        g_DefaultTexEnvs[dimension]->textureDimension = dimension;
        g_DefaultTexEnvs[dimension]->declaredDimension = dimension;
    }
}

void CleanupLibrary()
{
    DestroyGlobalProperties();
    for (TexEnv*& env : g_DefaultTexEnvs)
    {
        delete env;
        // Nulling the entry makes GetDefaultTexEnv return null after cleanup instead of a deleted
        // object.
        env = nullptr;
    }
    FastPropertyName::Cleanup();
    CleanupShaderKeywords();
    ClearTags();
    g_LibraryInitialized = false;
}

TexEnv* GetDefaultTexEnv(int dimension)
{
    return dimension >= 0 && dimension <= kTexDimAny ? g_DefaultTexEnvs[dimension] : nullptr;
}
} // namespace Tintscape

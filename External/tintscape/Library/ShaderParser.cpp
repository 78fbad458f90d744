/*
 * Carries out the grammar's actions, turning what the parser recognises into a ParserShader tree.
 * ParseShaderText sets up a context, runs the grammar over the lexer and hands out the finished
 * tree. Render state lives on a stack of records, while programs wait in slots until MakePass
 * collects both into a pass. Many actions receive heap objects from the grammar, move or copy
 * their contents and delete them.
 */
#include "External/tintscape/Library/ShaderParser.h"

#include <cstring>

#include "External/tintscape/Library/ShaderChannels.h"
#include "External/tintscape/Library/ShaderParserContext.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Utilities/Word.h"

namespace Tintscape
{
// Process-wide: emptied at the start of each parse and set by SetShaderName, so a nested parse
// overwrites it.
std::string CurrentShaderName;

std::string ToUpperText(const std::string& text)
{
    std::string upper(text);
    for (char& c : upper)
        c = ToUpperChar(c);
    return upper;
}

ShaderParserContext::ShaderParserContext(int r, ShaderErrors& e)
    : shader(new ParserShader()), errors(e), renderer(r), skipSubProgram(false)
{
    // Top and PushState need at least one record, so the stack starts with one.
    states.push_back(ParserShaderState());
}

void ShaderParserContext::ReportError(const std::string& message)
{
    errors.Add("Parse error: " + message, lexer.Line(), false);
}

void ShaderParserContext::PopMaterial()
{
    // Copied by value because pop_back destroys the record. Only the five material fields reach
    // the outer record; other changes made in the block are lost. At least two records must be on
    // the stack.
    ParserShaderState inner = states.back();
    states.pop_back();
    ParserShaderState& outer = states.back();
    outer.ambient = inner.ambient;
    outer.diffuse = inner.diffuse;
    outer.specular = inner.specular;
    outer.emission = inner.emission;
    outer.shininess = inner.shininess;
}

void ShaderParserContext::PopFog()
{
    // Same scheme as PopMaterial, for the five fog fields.
    ParserShaderState inner = states.back();
    states.pop_back();
    ParserShaderState& outer = states.back();
    outer.fogStart = inner.fogStart;
    outer.fogEnd = inner.fogEnd;
    outer.fogDensity = inner.fogDensity;
    outer.fogColor = inner.fogColor;
    outer.fogMode = inner.fogMode;
}

void ShaderParserContext::SetShaderName(const std::string& name)
{
    shader->name = name;
    CurrentShaderName = name;
}

void ShaderParserContext::SetProperties(std::vector<ParserProperty>* properties)
{
    // A null list leaves the shader's properties as they are; otherwise they are replaced and the
    // list is deleted.
    if (properties == nullptr)
        return;
    shader->properties = std::move(*properties);
    delete properties;
}

// Takes over name and description and deletes them, so neither may be null or used afterwards.
void ShaderParserContext::AddVectorProperty(std::vector<ParserProperty>& list, std::string* name,
                                            std::string* description, int kind, const float value[4])
{
    ParserProperty p;
    p.name = *name;
    p.description = *description;
    p.kind = kind;
    for (int i = 0; i < 4; ++i)
        p.value[i] = value[i];
    list.push_back(std::move(p));
    delete name;
    delete description;
}

void ShaderParserContext::AddTextureProperty(std::vector<ParserProperty>& list, std::string* name,
                                             std::string* description, int dimension,
                                             std::string* defaultTexture, ParserTexEnvOptions* options)
{
    ParserProperty p;
    p.name = *name;
    p.description = *description;
    p.kind = kParserPropTexture;
    // Only options may be null, in which case the property keeps default texture options. All four
    // pointers are deleted at the end.
    if (options != nullptr)
        p.texOptions = *options;
    // The declared dimension wins over one given inside the block.
    p.texOptions.dimension = dimension;
    p.texOptions.defaultTexture = *defaultTexture;
    list.push_back(std::move(p));
    delete name;
    delete description;
    delete defaultTexture;
    delete options;
}

void ShaderParserContext::AddSubShader(ParserPassList* passes)
{
    std::unique_ptr<ParserSubShader> sub(new ParserSubShader());
    sub->passes = std::move(*passes);
    delete passes;
    // Tags and LOD are read from the current top record, so this must run before that record is
    // popped.
    sub->tags = Top().tags;
    sub->lod = Top().lod;
    shader->subShaders.push_back(std::move(sub));
}

ParserPass* ShaderParserContext::MakePass(std::vector<TexStage>* stages)
{
    ParserPass* pass = new ParserPass();
    pass->state = Top();
    pass->stages = std::move(*stages);
    delete stages;
    // Moving leaves the slots empty, so the next pass does not inherit these programs.
    for (int i = 0; i < kProgramSlotCount; ++i)
        pass->programs[i] = std::move(programs[i]);
    return pass;
}

void ShaderParserContext::ClearPrograms()
{
    for (auto& slot : programs)
        slot.reset();
}

void ShaderParserContext::SetProgram(const std::string& type, ParserSubProgramList* list)
{
    // Taking ownership first means the list is also freed when the type is unknown and the
    // function returns early.
    std::unique_ptr<ParserSubProgramList> owned(list);
    int slot = type == "vp" ? kProgramSlotVertex : type == "fp" ? kProgramSlotFragment : -1;
    if (slot == -1)
    {
        errors.Add("Shader program had errors", lexer.Line(), false);
        return;
    }
    // A second program of the same type is reported as an error, yet still replaces the first one
    // in the slot.
    if (programs[slot])
        errors.Add(Format("Shader program of type '%s' already exists", type.c_str()), lexer.Line(), false);
    programs[slot] = std::move(owned);
}

void ShaderParserContext::SetBlend(int src, int dst, int srcAlpha, int dstAlpha)
{
    ParserShaderState& s = Top();
    s.srcBlend = src;
    s.dstBlend = dst;
    s.srcBlendAlpha = srcAlpha;
    s.dstBlendAlpha = dstAlpha;
}

void ShaderParserContext::SetTag(ShaderTagMap& tags, const std::string& tag, const std::string& value)
{
    // Both tag and value are stored as IDs; setting a tag again replaces its value.
    tags[GetTagID(tag)] = GetTagID(value);
}

void ShaderParserContext::BindChannel(ParserChannelAssigns& channels, const std::string& source, int target)
{
    // An unknown source name arrives at Bind as -1, with the error list passed along.
    channels.Bind(GetShaderChannelFromName(source), target, true, &errors);
}

int ShaderParserContext::PropertyID(const std::string& name)
{
    return FastPropertyName(name.c_str()).index;
}

void ShaderParserContext::CheckRenderer(const std::string& name)
{
    // The flag steers the next two steps: NewSubProgram then gives null, and AppendSubProgram
    // skips that null and clears the flag, so the following sub-program starts afresh.
    skipSubProgram = IsRendererExcluded(renderer, name.c_str());
}

ParserSubProgram* ShaderParserContext::NewSubProgram()
{
    return skipSubProgram ? nullptr : new ParserSubProgram();
}

void ShaderParserContext::AppendSubProgram(ParserSubProgramList& list, ParserSubProgram* program)
{
    if (program != nullptr)
        list.emplace_back(program);
    skipSubProgram = false;
}

void ShaderParserContext::BindProgramChannel(ParserSubProgram& program, const std::string& source, int target)
{
    program.channels.Bind(GetShaderChannelFromName(source), target, false, nullptr);
}

void ShaderParserContext::AddValueParam(ParserSubProgram& program, const std::string& name, float reg, int components)
{
    // Once a constant buffer has been opened, parameters belong to the latest one; before that
    // they go to the program itself.
    std::vector<ParserValueParam>& values =
        program.constantBuffers.empty() ? program.values : program.constantBuffers.back().values;
    values.push_back(ParserValueParam{name, SaturateToInt(reg), components});
}

void ShaderParserContext::AddMatrixParam(ParserSubProgram& program, const std::string& name, float reg, int rows)
{
    std::vector<ParserMatrixParam>& matrices =
        program.constantBuffers.empty() ? program.matrices : program.constantBuffers.back().matrices;
    matrices.push_back(ParserMatrixParam{name, SaturateToInt(reg), rows});
}

void ShaderParserContext::SetKeywords(ParserSubProgram& program, const std::vector<std::string>& names)
{
    ShaderKeywordSet set;
    for (const std::string& name : names)
        set.Enable(GetShaderKeywordIndex(name));
    // The set is stored as two halves, which BuildProgram later joins again. Earlier keywords of
    // the program are replaced.
    program.keywordsLow = set.GetLow();
    program.keywordsHigh = set.GetHigh();
}

std::unique_ptr<ParserShader> ParseShaderText(const char* text, size_t length, int renderer, ShaderErrors& errors)
{
    CurrentShaderName.clear();
    ShaderParserContext ctx(renderer, errors);
    ctx.lexer.Begin(text, length, &errors);
    int result = RunShaderParser(ctx);
    ctx.lexer.End();
    ctx.states.clear();
    // Both failure codes, syntax error and exhausted stacks, give null, and the tree is freed with
    // the context. Errors the actions add do not change the result, so callers must check
    // HasErrors as well.
    if (result != 0)
        return nullptr;
    return std::move(ctx.shader);
}

// A name is kept if it contains the renderer's word, compared with case. The null renderer
// excludes every named sub-program, and a renderer not listed in the switch excludes none.
bool IsRendererExcluded(int renderer, const char* name)
{
    if (name == nullptr)
        return false;
    const char* needle = nullptr;
    switch (renderer)
    {
    case kRendererOpenGL: needle = "opengl"; break;
    case kRendererD3D9: needle = "d3d9"; break;
    case kRendererD3D11: needle = "d3d11"; break;
    case kRendererPS3: needle = "ps3"; break;
    case kRendererNull: return true;
    case kRendererXbox360: needle = "xbox360"; break;
    // The blank at the end tells the two GLES words apart: "glesdesktop " does not contain "gles
    // ".
    case kRendererGLES20: needle = "gles "; break;
    case kRendererFlash: needle = "flash"; break;
    case kRendererGLES20Desktop: needle = "glesdesktop "; break;
    default: return false;
    }
    return std::strstr(name, needle) == nullptr;
}
} // namespace Tintscape

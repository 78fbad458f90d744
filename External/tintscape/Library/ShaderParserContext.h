/*
 * Holds the state shared by the grammar's actions while one text is parsed. Blocks push a copy of
 * the current render state, change it through Top and pop it again, either dropping the changes or
 * passing some outward. Finished passes and sub-shaders copy what they need from the top record,
 * so they must be made before it is popped. The errors are the caller's and must outlive the
 * context.
 */
#pragma once
// What the grammar's actions work on during one parse: the tree being built,
// the stack of render-state records, the pass's program slots and the lexer.

#include <memory>
#include <string>
#include <vector>

#include "External/tintscape/Library/ParseTree.h"
#include "External/tintscape/Library/ShaderErrors.h"
#include "External/tintscape/Library/ShaderLexer.h"

namespace Tintscape
{
std::string ToUpperText(const std::string& text);

struct ShaderParserContext
{
    ShaderParserContext(int renderer, ShaderErrors& errors);

    ShaderLexer lexer;
    std::unique_ptr<ParserShader> shader;
    ShaderErrors& errors;
    std::vector<ParserShaderState> states; // the bottom record holds the defaults
    // Filled by SetProgram and emptied by MakePass or ClearPrograms.
    std::unique_ptr<ParserSubProgramList> programs[kProgramSlotCount];
    int renderer;
    // Set by CheckRenderer and cleared by AppendSubProgram.
    bool skipSubProgram;

    void ReportError(const std::string& message);

    // The reference does not survive a push or pop, as the vector may move or destroy the record.
    ParserShaderState& Top() { return states.back(); }
    // The new record starts as a copy, so an inner block inherits all outer settings.
    void PushState() { states.push_back(states.back()); }
    // Discards everything the block changed; PopMaterial and PopFog instead carry their own fields
    // over.
    void PopState() { states.pop_back(); }
    void PopMaterial();
    void PopFog();

    void SetShaderName(const std::string& name);
    void SetProperties(std::vector<ParserProperty>* properties);
    void AddVectorProperty(std::vector<ParserProperty>& list, std::string* name, std::string* description,
                           int kind, const float value[4]);
    void AddTextureProperty(std::vector<ParserProperty>& list, std::string* name, std::string* description,
                            int dimension, std::string* defaultTexture, ParserTexEnvOptions* options);

    void AddSubShader(ParserPassList* passes);
    ParserPass* MakePass(std::vector<TexStage>* stages);
    void ClearPrograms();
    void SetProgram(const std::string& type, ParserSubProgramList* list);

    void SetBlend(int src, int dst, int srcAlpha, int dstAlpha);
    void SetTag(ShaderTagMap& tags, const std::string& tag, const std::string& value);
    void BindChannel(ParserChannelAssigns& channels, const std::string& source, int target);
    int PropertyID(const std::string& name);

    void CheckRenderer(const std::string& name);
    // Null while the current sub-program is being skipped, so callers have to check before filling
    // it.
    ParserSubProgram* NewSubProgram();
    void AppendSubProgram(ParserSubProgramList& list, ParserSubProgram* program);
    void BindProgramChannel(ParserSubProgram& program, const std::string& source, int target);
    void AddValueParam(ParserSubProgram& program, const std::string& name, float reg, int components);
    void AddMatrixParam(ParserSubProgram& program, const std::string& name, float reg, int rows);
    void SetKeywords(ParserSubProgram& program, const std::vector<std::string>& names);
};

// Runs the grammar over the lexer's tokens: 0 accepted, 1 syntax error, 2 stacks exhausted.
int RunShaderParser(ShaderParserContext& ctx);
} // namespace Tintscape

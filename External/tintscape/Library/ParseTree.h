/*
 * Holds what was read from a shader text as plain records, before run-time objects are made from
 * it. A ParserShader owns its sub-shaders, these own their passes, and a normal pass owns a list
 * of sub-programs for each program slot in use. Passes of different kinds share one list through a
 * common base whose kind field tells which record it really is. Tags are stored as pairs of IDs
 * from a shared table, so they mean something only until that table is cleared.
 */
#pragma once
// The parse tree of one shader text. A node owns its children.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "External/tintscape/Library/ParserShaderState.h"
#include "External/tintscape/Library/TexStage.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

namespace Tintscape
{
enum ParserPropertyKind
{
    kParserPropColor = 0,
    kParserPropVector = 1,
    kParserPropFloat = 2,
    kParserPropRange = 3,
    kParserPropTexture = 4,
};

// Starts out accepting any texture dimension, with no matrix or default texture named.
struct ParserTexEnvOptions
{
    std::string matrixName;
    std::string defaultTexture;
    int dimension = kTexDimAny;
    int texGenMode = 0;
};

// The kind decides how many entries of value count: a range with default 0.5 between 0 and 1 is
// stored as {0.5, 0, 1, 0}.
struct ParserProperty
{
    std::string name;
    std::string description;
    int kind = kParserPropFloat;
    // colour and vector: the default; float: [0]; range: [0] default, [1] min, [2] max.
    float value[4] = {0, 0, 0, 0};
    ParserTexEnvOptions texOptions;
};

struct ParserValueParam
{
    std::string name;
    // The two numbers have no initial value, so whoever creates a record must set both; the
    // matrix, texture and buffer records below are alike in this.
    int registerIndex;
    int components;
};

struct ParserMatrixParam
{
    std::string name;
    int registerIndex;
    int rows;
};

struct ParserTextureParam
{
    std::string name;
    int unit;
    int dimension;
};

struct ParserConstantBuffer
{
    std::string name;
    std::vector<ParserMatrixParam> matrices;
    std::vector<ParserValueParam> values;
    // Has no initial value, unlike the lists beside it, and must be set by the creator.
    int size;
};

struct ParserBufferBinding
{
    std::string name;
    int index;
};

// One SubProgram block.
struct ParserSubProgram
{
    std::string text;
    ParserChannelAssigns channels;
    uint32_t keywordsLow = 0;
    uint32_t keywordsHigh = 0;
    std::vector<ParserValueParam> values;
    std::vector<ParserMatrixParam> matrices;
    std::vector<ParserTextureParam> textures;
    std::vector<ParserConstantBuffer> constantBuffers;
    std::vector<ParserBufferBinding> bufferBindings;

    ParserSubProgram()
    {
        // Makes room up front to avoid early reallocation; the lists can still grow past these
        // sizes.
        values.reserve(8);
        matrices.reserve(4);
        textures.reserve(4);
    }
};

typedef std::vector<std::unique_ptr<ParserSubProgram>> ParserSubProgramList;

enum ParserPassKind
{
    kParserPassNormal = 0,
    kParserPassUse = 1,
    kParserPassGrab = 2,
};

struct ParserBasePass
{
    // The kind is fixed by the derived constructor, which keeps it in step with the real type for
    // code that casts on it.
    explicit ParserBasePass(ParserPassKind k) : kind(k) {}
    // Must be virtual, because ParserPassList deletes derived passes with strings and lists of
    // their own through this base.
    virtual ~ParserBasePass() {}
    ParserPassKind kind;
};

// The slot numbers index ParserPass::programs, so the count must stay above the highest slot.
enum { kProgramSlotCount = 3, kProgramSlotVertex = 1, kProgramSlotFragment = 2 };

struct ParserPass : ParserBasePass
{
    ParserPass() : ParserBasePass(kParserPassNormal) {}
    ParserShaderState state;
    std::vector<TexStage> stages;
    // A slot stays null until a list is given to it, so test the pointer before reading.
    std::unique_ptr<ParserSubProgramList> programs[kProgramSlotCount];
};

struct ParserUsePass : ParserBasePass
{
    ParserUsePass() : ParserBasePass(kParserPassUse) {}
    std::string name;
};

struct ParserGrabPass : ParserBasePass
{
    ParserGrabPass() : ParserBasePass(kParserPassGrab) {}
    std::string name;
    std::string textureName;
    ShaderTagMap tags;
};

// The unique pointers make a pass list movable but not copyable.
typedef std::vector<std::unique_ptr<ParserBasePass>> ParserPassList;

struct ParserSubShader
{
    ParserPassList passes;
    ShaderTagMap tags;
    int lod = 0;
};

struct ParserShader
{
    std::vector<ParserProperty> properties;
    std::vector<std::unique_ptr<ParserSubShader>> subShaders;
    std::string name;
    std::string fallback;
    std::vector<std::pair<std::string, std::string>> dependencies;
    bool fallbackOff = false;
};

// Shader tag names: one ID per text, compared without regard to case.
int GetTagID(const std::string& text);
// The first text interned with that ID, or "<unknown tag>".
const char* GetTagName(int id);
// IDs handed out earlier must not be used after this without checking the generation, as
// Pass::GetLightMode does for its stored reading.
void ClearTags();
// Changes each time the table is cleared, when every ID may name another tag.
uint32_t GetTagTableGeneration();
} // namespace Tintscape

/*
 * Adds fog to GLSL source by editing its text. PatchGLSLShaderFog prepends declarations to both
 * programs, then has the vertex program compute a fog factor after its first gl_Position statement
 * and the fragment program blend its output colour with the fog colour by that factor. The two
 * sides meet in the varying _orvex_FogVar, where 1 keeps the shader's colour and 0 gives pure fog.
 * Statements are found by searching for semicolons and braces, without parsing.
 */
#include "Runtime/Utilities/GLSLUtilities.h"

#include <cstring>

namespace
{
const char kVertexDeclarations[] = "uniform highp vec4 _orvex_FogParams;\nvarying lowp float _orvex_FogVar;\n";
const char kFragmentDeclarations[] = "uniform lowp vec4 _orvex_FogColor;\nvarying lowp float _orvex_FogVar;\n";
const char kPatchedColor[] = "_patchFragColor";
const char kPatchedColorDeclaration[] = "lowp vec4 _patchFragColor;\n";

// The factor falls as depth grows. With a scaled depth of 2, kFogExp gives 2^-2 = 0.25, and
// kFogExp2 squares first and gives 2^-4 = 0.0625.
const char* FogComputation(int fogMode)
{
    switch (fogMode)
    {
        case kFogExp2:
            return "  float _patchFog = _orvex_FogParams.x * gl_Position.z;\n"
                   "  _patchFog = _patchFog * _patchFog;\n"
                   "  _orvex_FogVar = clamp (exp2(-_patchFog), 0.0, 1.0);\n";
        case kFogExp:
            return "  float _patchFog = _orvex_FogParams.y * gl_Position.z;\n"
                   "  _orvex_FogVar = clamp (exp2(-_patchFog), 0.0, 1.0);\n";
        case kFogLinear:
            return "  _orvex_FogVar = clamp (_orvex_FogParams.z * gl_Position.z + _orvex_FogParams.w, 0.0, 1.0);\n";
        default:
            return "";
    }
}

void ReplaceEvery(std::string& text, const std::string& needle, const std::string& replacement)
{
    // The search resumes behind the inserted text, so a replacement that contained the needle
    // would not be replaced again.
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + replacement.size()))
        text.replace(at, needle.size(), replacement);
}

// The first character of the statement that contains position.
size_t StatementStart(const std::string& text, size_t position)
{
    size_t start = 0;
    // Walks back to the nearest ';' or '{', then skips white space: in "{ x = 1;" a position on
    // the 1 gives the index of x.
    for (size_t i = position; i > 0; --i)
    {
        char c = text[i - 1];
        if (c == ';' || c == '{')
        {
            start = i;
            break;
        }
    }
    while (start < text.size() && (text[start] == ' ' || (text[start] >= 9 && text[start] <= 13)))
        ++start;
    return start;
}

bool PatchVertexProgram(std::string& program, int fogMode)
{
    size_t position = program.find("gl_Position");
    if (position == std::string::npos || !SkipToNextStatement(program, position))
        return false;
    program.insert(position, FogComputation(fogMode));
    return true;
}

bool PatchFragmentProgram(std::string& program)
{
    std::string output = "gl_FragData[0]";
    size_t first = program.find(output);
    if (first == std::string::npos)
    {
        output = "gl_FragColor";
        first = program.find(output);
    }
    if (first == std::string::npos)
        return false;

    // The offset in first stays valid, because it marks the first match and nothing before it
    // changes. Later offsets shift, so the statement's end is looked up only after this.
    ReplaceEvery(program, output, kPatchedColor);

    size_t statementEnd = first;
    if (!SkipToNextStatement(program, statementEnd))
        return false;

    size_t declarationAt = StatementStart(program, first);
    program.insert(declarationAt, kPatchedColorDeclaration);
    // The declaration went in ahead of statementEnd, so the offset moves by its length; the -1
    // leaves out the terminating null.
    statementEnd += sizeof(kPatchedColorDeclaration) - 1;

    program.insert(statementEnd, "  _patchFragColor.rgb = mix (_orvex_FogColor.rgb, _patchFragColor.rgb, _orvex_FogVar); "
                                 + output + " = _patchFragColor;\n");
    return true;
}
}

bool SkipToNextStatement(const std::string& text, size_t& position)
{
    size_t semicolon = text.find(';', position);
    if (semicolon == std::string::npos)
    {
        position = text.size();
        return false;
    }
    position = semicolon + 1;
    while (position < text.size() && (text[position] == '\r' || text[position] == '\n'))
        ++position;
    // Text must remain after the semicolon and line breaks. A program that ends there has no
    // closing brace left, so false tells the caller not to insert.
    return position < text.size();
}

bool PatchGLSLShaderFog(std::string& vertexProgram, std::string& fragmentProgram, int fogMode)
{
    // The declarations go in before either search, so both programs stay changed even when false
    // is returned.
    vertexProgram.insert(0, kVertexDeclarations);
    fragmentProgram.insert(0, kFragmentDeclarations);
    if (!PatchVertexProgram(vertexProgram, fogMode))
        return false;
    return PatchFragmentProgram(fragmentProgram);
}

bool IsArrayUniform(const char* name, int nameLength, int size, bool* endsWithIndex)
{
    *endsWithIndex = nameLength >= 4 && std::strncmp(name + nameLength - 3, "[0]", 3) == 0;
    // A one-element array has size 1 like a plain uniform, so the name decides: "lights[0]" counts
    // as an array, "color" does not.
    return size > 1 ? true : *endsWithIndex;
}

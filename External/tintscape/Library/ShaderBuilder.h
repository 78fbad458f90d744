#pragma once
// Turns parse trees into the run-time shader objects, and starts and stops
// the library's process-wide tables.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "External/tintscape/Library/IntShader.h"
#include "External/tintscape/Library/ParseTree.h"
#include "External/tintscape/Library/ShaderErrors.h"

class GpuProgram;

namespace Tintscape
{
class Pass;
class Program;
class PropertySheet;
class SubProgram;
class TexEnv;

// Parses and builds; null when the text has errors or no sub-shader can run.
// outTree receives the parse tree (or null) for the caller to keep or drop.
IntShader* ParseShader(const char* text, size_t length, std::unique_ptr<ParserShader>& outTree, ShaderErrors& errors,
    int renderer);

// Only the text's name and property defaults, which need no device; null
// (owned by the caller otherwise) when the text has errors.
PropertySheet* ParseDefaultProperties(const char* text, size_t length, int renderer, std::string* outName);

IntShader* BuildIntShader(const ParserShader& tree, ShaderErrors& errors);
SubShader* BuildSubShader(const ParserSubShader& tree, std::vector<int>& usedShaders, ShaderErrors& errors);
Pass* BuildPass(const ParserPass& tree, ShaderErrors& errors);
Pass* BuildGrabPass(const ParserGrabPass& tree);
Program* BuildProgram(const ParserSubProgramList& list, ShaderErrors& errors);
SubProgram* BuildSubProgram(const ParserSubProgram& tree, ShaderErrors& errors);

// Makes the program object of a program text for its sub-program, or null
// (errors go to the list). Without one installed the global device makes it.
typedef GpuProgram* (*GpuProgramCreator)(SubProgram& owner, const std::string& text, ShaderErrors& errors);
void SetGpuProgramCreator(GpuProgramCreator creator);

void InitializeLibrary();
void CleanupLibrary();
// One default texture environment per dimension 0 to 5; null outside the library's life.
TexEnv* GetDefaultTexEnv(int dimension);
} // namespace Tintscape

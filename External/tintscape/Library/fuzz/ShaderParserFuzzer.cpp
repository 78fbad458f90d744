// Feeds arbitrary bytes to the shader scanner alone, to the whole parser and
// to the conversion into run-time shaders.
#include <cstddef>
#include <cstdint>

#include "External/tintscape/Library/IntShader.h"
#include "External/tintscape/Library/ShaderBuilder.h"
#include "External/tintscape/Library/ShaderLexer.h"
#include "External/tintscape/Library/ShaderParser.h"
#include "ShaderParser.tab.hpp"
#include "tests/fixtures/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // The arguments come by pointer, so what is added here is seen by libFuzzer when it goes on to
    // read them.
    AddFuzzSeedArguments(argc, argv, {ORVEX_FUZZ_SEEDS, ORVEX_SWF_SHADERS, ORVEX_UI_KIT_SHADERS}, 4096);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    Tintscape::ShaderErrors errors;
    {
        // The inner scope ends the scanner's life before the full parse begins.
        Tintscape::ShaderLexer lexer;
        lexer.Begin(text, size, &errors);
        SHADERYYSTYPE value;
        int kind;
        while ((kind = lexer.Scan(&value)) != 0)
        {
            // For these token kinds the scanner hands over a heap string that the caller must
            // delete, or long runs would leak.
            if (kind == TOK_STRING || kind == TOK_IDENTIFIER || kind == TOK_PROPERTYREF)
                delete value.str;
        }
        lexer.End();
    }
    errors.Clear();
    std::unique_ptr<Tintscape::ParserShader> tree;
    Tintscape::InitializeLibrary();
    // The caller owns the returned object; deleting it is also fine when the result is null.
    delete Tintscape::ParseShader(text, size, tree, errors, Tintscape::kRendererGLES20);
    return 0;
}

// Feeds arbitrary bytes to the shader scanner alone and to the whole parser.
#include <cstddef>
#include <cstdint>

#include "External/tintscape/Library/ShaderLexer.h"
#include "External/tintscape/Library/ShaderParser.h"
#include "ShaderParser.tab.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    Tintscape::ShaderErrors errors;
    {
        Tintscape::ShaderLexer lexer;
        lexer.Begin(text, size, &errors);
        SHADERYYSTYPE value;
        int kind;
        while ((kind = lexer.Scan(&value)) != 0)
        {
            if (kind == TOK_STRING || kind == TOK_IDENTIFIER || kind == TOK_PROPERTYREF)
                delete value.str;
        }
        lexer.End();
    }
    errors.Clear();
    Tintscape::ParseShaderText(text, size, Tintscape::kRendererGLES20, errors);
    return 0;
}

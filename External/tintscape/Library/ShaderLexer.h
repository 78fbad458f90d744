#pragma once
// The scanner of shader description texts: case-insensitive keywords in eight
// lexer states, line counting, nested block comments and the #line, #warning
// and #error directives. Token kinds and values are the parser's (TOK_*).

#include <climits>
#include <cstddef>
#include <string>

union SHADERYYSTYPE;

namespace Tintscape
{
class ShaderErrors;

class ShaderLexer
{
public:
    ShaderLexer();
    ~ShaderLexer();
    ShaderLexer(const ShaderLexer&) = delete;
    ShaderLexer& operator=(const ShaderLexer&) = delete;

    // Scans a private copy of the text; problems go to errors (may be null).
    void Begin(const char* text, size_t length, ShaderErrors* errors);
    // The next token kind (0 at the end); text values become owned by the caller.
    int Scan(SHADERYYSTYPE* value);
    void End();
    int Line() const { return m_Line; }

    // Used by the scanner's actions.
    void ReportError(const std::string& message);
    void AddDirectiveMessage(const std::string& message, int line, bool warning);
    void SetLine(int line) { m_Line = line; }
    // Stays at the largest line a #line directive can set, rather than overflowing.
    void NextLine()
    {
        if (m_Line < INT_MAX)
            ++m_Line;
    }

private:
    void* m_Scanner;
    ShaderErrors* m_Errors;
    int m_Line;
};
} // namespace Tintscape

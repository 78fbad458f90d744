/*
 * Checks the text rewriting that adds fog to a pair of GLSL shaders, and two small parsing
 * helpers. PatchGLSLShaderFog edits both strings in place, so the cases start from fresh copies
 * and compare the whole result, white space included. The constants hold the input shaders and the
 * inserted pieces from which the expected texts are put together.
 */
#include "Runtime/Utilities/GLSLUtilities.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// The varying is declared in both headers with the same type, since it carries the fog factor from
// the vertex to the fragment shader.
const std::string kVertexHeader = "uniform highp vec4 _orvex_FogParams;\nvarying lowp float _orvex_FogVar;\n";
const std::string kFragmentHeader = "uniform lowp vec4 _orvex_FogColor;\nvarying lowp float _orvex_FogVar;\n";
// mix gives its first argument at 0 and its second at 1, so a factor of 1 keeps the shader's own
// colour and 0 gives pure fog colour. The text ends in a space, not a line break, because the
// final assignment follows on the same line.
const std::string kMix = "  _patchFragColor.rgb = mix (_orvex_FogColor.rgb, _patchFragColor.rgb, _orvex_FogVar); ";
const std::string kVertex = "attribute vec4 p;\nvoid main() {\n  gl_Position = p;\n}\n";
const std::string kFragment = "void main() {\n  gl_FragColor = vec4(1.0);\n}\n";
}

TEST(GLSLFogPatch, VertexFogByMode)
{
    // The computation reads gl_Position.z, so it has to come after the statement that writes it.
    // If the scaled depth is 2, mode 2 gives exp2(-2) = 0.25, and mode 3 squares it first and
    // gives exp2(-4) = 0.0625. Modes 0 and 7 add only the declarations.
    struct Case { int mode; std::string computation; };
    const Case cases[] = {
        { 1, "  _orvex_FogVar = clamp (_orvex_FogParams.z * gl_Position.z + _orvex_FogParams.w, 0.0, 1.0);\n" },
        { 2, "  float _patchFog = _orvex_FogParams.y * gl_Position.z;\n  _orvex_FogVar = clamp (exp2(-_patchFog), 0.0, 1.0);\n" },
        { 3, "  float _patchFog = _orvex_FogParams.x * gl_Position.z;\n  _patchFog = _patchFog * _patchFog;\n"
             "  _orvex_FogVar = clamp (exp2(-_patchFog), 0.0, 1.0);\n" },
        { 0, "" },
        { 7, "" },
    };
    for (const Case& c : cases)
    {
        std::string vertex = kVertex, fragment = kFragment;
        ASSERT_TRUE(PatchGLSLShaderFog(vertex, fragment, c.mode)) << c.mode;
        EXPECT_EQ(kVertexHeader + "attribute vec4 p;\nvoid main() {\n  gl_Position = p;\n" + c.computation + "}\n", vertex) << c.mode;
        // The colour rewrite happens in every mode.
        EXPECT_EQ(kFragmentHeader + "void main() {\n  lowp vec4 _patchFragColor;\n_patchFragColor = vec4(1.0);\n" + kMix
                      + "gl_FragColor = _patchFragColor;\n}\n",
                  fragment) << c.mode;
    }
}

TEST(GLSLFogPatch, FragmentColourRewrite)
{
    struct Case { const char* name; std::string in; std::string expected; };
    // The declaration goes directly before the output name, so the original indentation ends up in
    // front of "lowp" and the rewritten statement starts its line. The mix goes in after the
    // statement's line break, be it "\n" or "\r\n".
    const Case cases[] = {
        { "two writes: declaration before the first, mix after the first",
          "void main() {\n  gl_FragColor = a;\n  gl_FragColor *= b;\n}\n",
          kFragmentHeader + "void main() {\n  lowp vec4 _patchFragColor;\n_patchFragColor = a;\n" + kMix
              + "gl_FragColor = _patchFragColor;\n  _patchFragColor *= b;\n}\n" },
        { "frag data wins over frag colour",
          "// gl_FragColor unused\nvoid main() {\n  vec4 c = t;\n  gl_FragData[0] = c;\r\n}\n",
          kFragmentHeader + "// gl_FragColor unused\nvoid main() {\n  vec4 c = t;\n  lowp vec4 _patchFragColor;\n_patchFragColor = c;\r\n"
              + kMix + "gl_FragData[0] = _patchFragColor;\n}\n" },
        { "statement at the start of the text",
          "gl_FragColor = x; }",
          kFragmentHeader + "lowp vec4 _patchFragColor;\n_patchFragColor = x;" + kMix
              + "gl_FragColor = _patchFragColor;\n }" },
    };
    for (const Case& c : cases)
    {
        std::string vertex = kVertex, fragment = c.in;
        ASSERT_TRUE(PatchGLSLShaderFog(vertex, fragment, 1)) << c.name;
        EXPECT_EQ(c.expected, fragment) << c.name;
    }
}

TEST(GLSLFogPatch, MissingAnchorsFail)
{
    std::string vertex = "void main() { }\n", fragment = kFragment;
    EXPECT_FALSE(PatchGLSLShaderFog(vertex, fragment, 1));
    EXPECT_EQ(kVertexHeader + "void main() { }\n", vertex) << "only the declarations were added";
    // A failed patch is not rolled back: both texts already carry their headers, so a caller that
    // wants the originals has to keep copies.
    EXPECT_EQ(kFragmentHeader + kFragment, fragment);

    vertex = "gl_Position = p;";   // the statement ends the text
    // Reset because the failed call before has changed it.
    fragment = kFragment;
    EXPECT_FALSE(PatchGLSLShaderFog(vertex, fragment, 1));

    vertex = kVertex;
    fragment = "void main() { discard; }\n";
    EXPECT_FALSE(PatchGLSLShaderFog(vertex, fragment, 1));

    vertex = kVertex;
    // Without a semicolon the end of the colour statement cannot be found, so there is no place
    // for the mix.
    fragment = "void main() { gl_FragColor = c }";
    EXPECT_FALSE(PatchGLSLShaderFog(vertex, fragment, 1));
}

TEST(GLSLFogPatch, SkipToNextStatement)
{
    // The position is moved in place to the start of the next statement, line break included: in
    // "a;\r\nb" from 0 to 4. The result is false when the text ends there, and the position is
    // then the text length.
    struct Case { const char* text; size_t start; size_t expected; bool inside; };
    const Case cases[] = {
        { "a;\r\nb", 0, 4, true },
        { "a;b;c", 2, 4, true },
        { "a;", 0, 2, false },
        { "abc", 0, 3, false },
        { ";x", 0, 1, true },
    };
    for (const Case& c : cases)
    {
        size_t position = c.start;
        EXPECT_EQ(c.inside, SkipToNextStatement(c.text, position)) << c.text;
        EXPECT_EQ(c.expected, position) << c.text;
    }
}

TEST(GLSLFogPatch, IsArrayUniform)
{
    struct Case { const char* name; int size; bool result; bool endsWithIndex; };
    // A size above 1 is enough to make an array; at size 1 the name must end in "[0]", and "a[0]"
    // with its 4 characters is the shortest that qualifies.
    const Case cases[] = {
        { "lights[0]", 1, true, true },
        { "lights", 4, true, false },
        { "color", 1, false, false },
        { "[0]", 1, false, false },     // shorter than 4 characters
        { "a[0]", 1, true, true },
        { "a[1]", 1, false, false },
    };
    for (const Case& c : cases)
    {
        // Preset to the opposite of the expected value, so a call that left the flag unwritten
        // would fail.
        bool endsWithIndex = !c.endsWithIndex;
        EXPECT_EQ(c.result, IsArrayUniform(c.name, (int)strlen(c.name), c.size, &endsWithIndex)) << c.name;
        EXPECT_EQ(c.endsWithIndex, endsWithIndex) << c.name;
    }
}

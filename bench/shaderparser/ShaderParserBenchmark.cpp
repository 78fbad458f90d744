// Parsing shader text into parse trees against tokenising the same text with
// the scanner alone. Prints time per kilobyte of each and their ratio.
//   build/bench/shaderparser/orvex_shaderparser_bench
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "External/tintscape/Library/ShaderLexer.h"
#include "External/tintscape/Library/ShaderParser.h"
#include "ShaderParser.tab.hpp"

namespace
{
// A shader with every kind of block, repeated as subshaders to make a large text.
std::string MakeShaderText(int subShaders)
{
    // The properties come once, ahead of the subshaders, so their share of the text shrinks as
    // subShaders grows. With 0 subshaders only this block and the fallback remain.
    std::string text =
        "Shader \"Bench/Everything\" {\n"
        "  Properties {\n"
        "    _Color (\"Main Color\", Color) = (1, 1, 1, 1)\n"
        "    _SpecColor (\"Spec Color\", Color) = (0.5, 0.5, 0.5, 1)\n"
        "    _Shininess (\"Shininess\", Range (0.01, 1)) = 0.078125\n"
        "    _MainTex (\"Base (RGB)\", 2D) = \"white\" { TexGen CubeReflect }\n"
        "    _Cutoff (\"Alpha cutoff\", Float) = 0.5\n"
        "  }\n";
    for (int i = 0; i < subShaders; ++i)
    {
        // Every copy is identical and holds a fixed-function pass, a programmable pass and both
        // comment styles. The escapes inside the first "!!GLES" program become real line breaks,
        // so a single quoted string spans several lines.
        text +=
            "  SubShader {\n"
            "    Tags { \"Queue\" = \"Transparent\" \"RenderType\" = \"Transparent\" }\n"
            "    LOD 100\n"
            "    /* state shared by the passes below */\n"
            "    Blend SrcAlpha OneMinusSrcAlpha\n"
            "    ZWrite Off Cull Back ColorMask RGB\n"
            "    Pass {\n"
            "      Name \"BASE\"\n"
            "      Material { Diffuse [_Color] Ambient [_Color] Shininess [_Shininess] Specular [_SpecColor] }\n"
            "      Lighting On SeparateSpecular On\n"
            "      AlphaTest Greater [_Cutoff]\n"
            "      Fog { Mode Linear Color (0, 0, 0, 0) Range 1, 100 }\n"
            "      BindChannels { Bind \"vertex\", vertex Bind \"normal\", normal Bind \"texcoord\", texcoord0 }\n"
            "      SetTexture [_MainTex] { ConstantColor [_Color] Combine Texture * Primary Double, Texture * Constant }\n"
            "      SetTexture [_MainTex] { Combine Previous Lerp (Texture) Constant }\n"
            "    }\n"
            "    Pass {\n"
            "      // a programmable pass\n"
            "      Program \"vp\" { SubProgram \"gles \" {\n"
            "        Keywords { \"LIGHTMAP_OFF\" \"DIRLIGHTMAP_OFF\" }\n"
            "        Bind \"vertex\" Vertex Bind \"texcoord\" TexCoord0\n"
            "        Vector 4 [_MainTex_ST] Matrix 0 [_Object2World]\n"
            "        \"!!GLES\n#ifdef VERTEX\nattribute vec4 _glesVertex;\nvoid main() { gl_Position = _glesVertex; }\n#endif\n\"\n"
            "      } }\n"
            "      Program \"fp\" { SubProgram \"gles \" { SetTexture 0 [_MainTex] 2D \"!!GLES\" } }\n"
            "    }\n"
            "  }\n";
    }
    text += "  Fallback \"VertexLit\"\n}\n";
    return text;
}

const std::string& Text()
{
    // Built on the first call and then shared by both benchmarks and main. The benchmarks fetch it
    // before they read the clock, so building the text is not timed.
    static const std::string text = MakeShaderText(60);
    return text;
}

// Record writes these two and main prints them after the runs. The library may call a benchmark
// function several times with different iteration counts; each call overwrites the value, so the
// last one stays. A benchmark left out by a filter keeps its 0.
double g_LexNsPerKB = 0;
double g_ParseNsPerKB = 0;

void Record(benchmark::State& state, double& nsPerKB, double seconds)
{
    double kb = (double)Text().size() / 1024.0;
    double iterations = (double)state.iterations();
    // The seconds cover all iterations together, hence the division by both counts: 2 s for 1000
    // passes over 100 KB would give 2e9 / 100000 = 20000 ns per KB.
    nsPerKB = seconds * 1e9 / (iterations * kb);
    state.counters["ns_per_KB"] = nsPerKB;
    state.SetBytesProcessed((int64_t)(state.iterations() * Text().size()));
}

void BM_LexOnly(benchmark::State& state)
{
    const std::string& text = Text();
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        Tintscape::ShaderLexer lexer;
        lexer.Begin(text.data(), text.size(), nullptr);
        SHADERYYSTYPE value;
        int kind;
        int count = 0;
        while ((kind = lexer.Scan(&value)) != 0)
        {
            // For these three kinds value.str points to a heap object that the caller has to
            // delete, or each pass would leak its strings. For other kinds it is left alone. The
            // deletions count towards the lexing time.
            if (kind == TOK_STRING || kind == TOK_IDENTIFIER || kind == TOK_PROPERTYREF)
                delete value.str;
            ++count;
        }
        lexer.End();
        benchmark::DoNotOptimize(count);
    }
    Record(state, g_LexNsPerKB, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}
BENCHMARK(BM_LexOnly);

void BM_Parse(benchmark::State& state)
{
    const std::string& text = Text();
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        Tintscape::ShaderErrors errors;
        // The tree is destroyed at the end of each pass, so the measured time includes freeing it
        // as well as building it.
        std::unique_ptr<Tintscape::ParserShader> tree =
            Tintscape::ParseShaderText(text.data(), text.size(), Tintscape::kRendererGLES20, errors);
        if (!tree)
            state.SkipWithError("the benchmark shader did not parse");
        benchmark::DoNotOptimize(tree.get());
    }
    Record(state, g_ParseNsPerKB, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}
BENCHMARK(BM_Parse);
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Initialize has already taken the flags it knows out of argv; anything left over ends the
    // program before a benchmark runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("shader text: %zu bytes\n", Text().size());
    // If the lexing benchmark did not run, its rate is still 0 and the ratio prints as 0.00
    // instead of dividing by zero.
    std::printf("lexing alone: %.0f ns/KB, parsing: %.0f ns/KB, ratio (parse / lex) = %.2f\n", g_LexNsPerKB,
                g_ParseNsPerKB, g_LexNsPerKB > 0 ? g_ParseNsPerKB / g_LexNsPerKB : 0.0);
    return 0;
}

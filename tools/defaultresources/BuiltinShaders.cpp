/*
 * Builds the source text of the built-in shaders from shared fragments and returns it as a table
 * of path ID, file name and text. Property and state fragments are string constants; a builder
 * function for each family of surface joins them and hands the result to Shader, which adds the
 * outer blocks. A few rows are written out whole instead. A name in square brackets in a pass must
 * match a property of the same text or a value set from outside. The std::string constants are
 * initialised at start-up, so BuiltinShaderTexts must not be called from another file's static
 * initialiser.
 */
#include "tools/defaultresources/DefaultResourcesFixture.h"

// The built-in shaders in the shader language, drawn with the fixed-function
// state of the devices. Surfaces that would need per-pixel programs (normal
// maps, parallax, screen-space passes) draw their lit base texture instead.

namespace
{
// Each property fragment ends in a newline, so fragments can be joined in any order without
// running into each other. White is neutral here: the light colour times 1 stays as it is.
const std::string kColor = "_Color (\"Main Color\", Color) = (1,1,1,1)\n";
// Lit(true) reads both of these properties, so a row that asks for specular has to add this
// fragment to its property list. Lit(false) reads neither.
const std::string kSpecular = "_SpecColor (\"Specular Color\", Color) = (0.5,0.5,0.5,1)\n"
                              "_Shininess (\"Shininess\", Range (0.01, 1)) = 0.078125\n";
const std::string kBump = "_BumpMap (\"Normalmap\", 2D) = \"bump\" {}\n";
const std::string kParallax = "_Parallax (\"Height\", Range (0.005, 0.08)) = 0.02\n"
                              "_ParallaxMap (\"Heightmap (A)\", 2D) = \"black\" {}\n";
// The alpha of _Illum is the blend weight in SelfIllumin. The white default has alpha 1, so a
// material without its own map shows the material colour in place of the lighting.
const std::string kIllum = "_Illum (\"Illumin (A)\", 2D) = \"white\" {}\n"
                           "_EmissionLM (\"Emission (Lightmapper)\", Float) = 0\n";
const std::string kReflect = "_ReflectColor (\"Reflection Color\", Color) = (1,1,1,0.5)\n"
                             "_Cube (\"Reflection Cubemap\", Cube) = \"_Skybox\" { TexGen CubeReflect }\n";
// AlphaTest Greater compares strictly: with the default, an alpha of 0.5 is dropped and 0.6 is
// drawn.
const std::string kCutoff = "_Cutoff (\"Alpha cutoff\", Range (0,1)) = 0.5\n";

// The label is display text; passes bind the texture by the fixed name _MainTex. It goes in
// unescaped, so it must not hold a double quote.
std::string MainTex(const char* label) { return std::string("_MainTex (\"") + label + "\", 2D) = \"white\" {}\n"; }

// Vertex lighting with the material colour; specular adds the highlight.
std::string Lit(bool specular)
{
    if (!specular)
        return "Material { Diffuse [_Color] Ambient [_Color] } Lighting On\n";
    // SeparateSpecular adds the highlight after the texture stages. Without it the highlight would
    // be part of primary and be multiplied by the texture, so dark texels would lose it.
    return "Material { Diffuse [_Color] Ambient [_Color] Shininess [_Shininess] Specular [_SpecColor] }\n"
           "Lighting On SeparateSpecular On\n";
}

// The part before the comma is colour, the part after it alpha. DOUBLE lets light brighten past
// the texture: a texel of 0.6 under light 0.5 gives 0.6 * 0.5 * 2 = 0.6, under light 0.75 it gives
// 0.9, and results above 1 clamp. Alpha is not doubled, because blending and the alpha test use it
// as coverage.
const std::string kLitTexture = "SetTexture [_MainTex] { combine texture * primary DOUBLE, texture * primary }\n";

// Wraps the parts in one Properties block and one SubShader block, with no fallback. The subShader
// text must bring complete Pass blocks; state and tags written ahead of them apply to all of its
// passes.
std::string Shader(const std::string& name, const std::string& properties, const std::string& subShader)
{
    return "Shader \"" + name + "\" {\n Properties {\n" + properties + " }\n SubShader {\n" + subShader + " }\n}\n";
}

const char kOpaqueTags[] = "Tags { \"RenderType\"=\"Opaque\" }\n";
// This goes inside a Pass, unlike the tag strings around it, which belong to the SubShader. The
// Vertex light mode is the one for which the engine sets up the fixed-function lights that
// Lighting On uses.
const char kVertexPass[] = "Tags { \"LightMode\" = \"Vertex\" }\n";
const char kTransparentTags[] = "Tags { \"Queue\"=\"Transparent\" \"IgnoreProjector\"=\"True\" \"RenderType\"=\"Transparent\" }\n";
const char kCutoutTags[] = "Tags { \"Queue\"=\"AlphaTest\" \"IgnoreProjector\"=\"True\" \"RenderType\"=\"TransparentCutout\" }\n";

// Opaque, transparent and cut-out surfaces: the lit texture in one pass.
std::string Surface(const std::string& name, const std::string& properties, bool specular)
{
    return Shader(name, kColor + properties,
        std::string(kOpaqueTags) + "Pass {\n" + kVertexPass + Lit(specular) + kLitTexture + "}\n");
}

std::string Transparent(const std::string& name, const std::string& properties, bool specular)
{
    // Depth writes are off so that a surface does not hide others that are drawn after it but lie
    // behind it. With alpha 0.25, a colour of 0.8 over 0.4 gives 0.8 * 0.25 + 0.4 * 0.75 = 0.5.
    return Shader(name, kColor + properties,
        std::string(kTransparentTags) + "Pass {\n" + kVertexPass + "ZWrite Off Blend SrcAlpha OneMinusSrcAlpha\n" +
            Lit(specular) + kLitTexture + "}\n");
}

std::string Cutout(const std::string& name, const std::string& properties, bool specular)
{
    // No blending here: a fragment is kept whole or dropped before it writes colour or depth.
    // Depth writes stay on by default, so these surfaces need no back-to-front order.
    return Shader(name, kColor + properties + kCutoff,
        std::string(kCutoutTags) + "Pass {\n" + kVertexPass + "AlphaTest Greater [_Cutoff]\n" + Lit(specular) +
            kLitTexture + "}\n");
}

// The illumination map's alpha blends from the lit colour towards the material colour.
std::string SelfIllumin(const std::string& name, const std::string& properties, bool specular)
{
    // The first stage gives constant * a + previous * (1 - a). With map alpha 0.25, _Color 1 and
    // light 0.2 that is 0.25 + 0.15 = 0.4, which the second stage multiplies by the texture and
    // doubles. The order is fixed, since the second stage reads previous. Its alpha uses primary
    // instead, so the map does not change the alpha.
    return Shader(name, kColor + properties + kIllum,
        std::string(kOpaqueTags) + "Pass {\n" + kVertexPass + Lit(specular) +
            "SetTexture [_Illum] { constantColor [_Color] combine constant lerp (texture) previous }\n"
            "SetTexture [_MainTex] { combine texture * previous DOUBLE, texture * primary }\n}\n");
}

// The lit surface, then the cube map added with the reflection colour.
std::string Reflective(const std::string& name, const std::string& properties, bool lit, bool specular)
{
    const std::string base = lit ? Lit(specular) + kLitTexture : std::string("SetTexture [_MainTex] { combine texture }\n");
    // The second pass draws the same surface again, so depth is already written and ZWrite can
    // stay off. Its last stage scales the reflection by the base texture's alpha: cube 0.8 times
    // reflection colour 0.5 times alpha 0.5 adds 0.2 to the first pass's colour. An alpha of 0
    // adds nothing.
    return Shader(name, kColor + properties + kReflect,
        std::string(kOpaqueTags) + "Pass {\n" + kVertexPass + base + "}\n"
            "Pass {\n" + kVertexPass + "ZWrite Off Blend One One\n"
            "SetTexture [_Cube] { constantColor [_ReflectColor] combine texture * constant }\n"
            "SetTexture [_MainTex] { combine previous * texture alpha }\n}\n");
}

// With lighting off, primary is the vertex colour, which BindChannels has to pass through. Fog
// fades towards black instead of the scene's fog colour, so a distant particle in an additive
// blend adds less light rather than a patch of fog.
const char kParticleState[] =
    "Tags { \"Queue\"=\"Transparent\" \"IgnoreProjector\"=\"True\" \"RenderType\"=\"Transparent\" }\n"
    "Cull Off Lighting Off ZWrite Off Fog { Color (0,0,0,0) }\n"
    "BindChannels { Bind \"Color\", color Bind \"Vertex\", vertex Bind \"TexCoord\", texcoord }\n";

// Pass tint as true when the stages read [_TintColor], since the flag decides whether that
// property is declared.
std::string Particle(const std::string& name, const std::string& blend, const std::string& stages, bool tint)
{
    // The default tint is 0.5 because the tinted stages double: tint 0.5 * vertex 1 * texture 0.8
    // * 2 = 0.8, so an untouched material shows the texture unchanged.
    const std::string properties = (tint ? "_TintColor (\"Tint Color\", Color) = (0.5,0.5,0.5,0.5)\n" : "") +
                                   std::string("_MainTex (\"Particle Texture\", 2D) = \"white\" {}\n");
    // The blend text stands ahead of the Pass as SubShader state. It comes without a newline, so
    // one is added here.
    return Shader(name, properties, std::string(kParticleState) + blend + "\nPass {\n" + stages + "}\n");
}

const char kOverlayState[] = "Cull Off ZWrite Off ZTest Always Fog { Mode Off }\n";

// A full-target copy of _MainTex.
std::string Copy(const std::string& name)
{
    // No Blend is set, so the texture's colour and alpha replace the target's.
    return Shader(name, MainTex("Base (RGB)"),
        std::string("Pass {\n") + kOverlayState + "Lighting Off SetTexture [_MainTex] { combine texture }\n}\n");
}

// No depth is tested or written, so GUI elements stack in the order they are drawn, later ones on
// top.
const char kGuiState[] = "Lighting Off Cull Off ZWrite Off ZTest Always Fog { Mode Off } Blend SrcAlpha OneMinusSrcAlpha\n"
                         "BindChannels { Bind \"Color\", color Bind \"Vertex\", vertex Bind \"TexCoord\", texcoord }\n";

// Vertex colour arrives as primary. The stages must leave the final coverage in alpha, because the
// shared state blends by it. The clip rows use this by multiplying alpha with the clip texture's
// alpha, so pixels where that is 0 vanish.
std::string Gui(const std::string& name, const std::string& extraProperties, const std::string& stages)
{
    return Shader(name, MainTex("Texture") + extraProperties, std::string(kGuiState) + "Pass {\n" + stages + "}\n");
}

// Each face gets its own property and its own pass, so the pass number follows the order of the
// face list: pass 0 is _FrontTex and pass 5 is _DownTex. Reordering the list renumbers the passes.
std::string SkyboxSixSided()
{
    std::string properties = "_Tint (\"Tint Color\", Color) = (0.5,0.5,0.5,0.5)\n";
    // These settings stand before the passes and so hold for all six. With lighting off, Color
    // supplies primary, and its default of 0.5 is cancelled by DOUBLE in each pass. Without depth
    // writes the sky stays behind whatever is drawn later.
    std::string passes = "Tags { \"Queue\"=\"Background\" \"RenderType\"=\"Background\" }\n"
                         "Cull Off ZWrite Off Fog { Mode Off } Lighting Off Color [_Tint]\n";
    for (const char* face : { "_FrontTex", "_BackTex", "_LeftTex", "_RightTex", "_UpTex", "_DownTex" })
    {
        // The expression face + 1 skips the leading underscore, so _FrontTex gets the label
        // FrontTex.
        properties += std::string(face) + " (\"" + (face + 1) + "\", 2D) = \"white\" {}\n";
        passes += std::string("Pass { SetTexture [") + face + "] { combine texture * primary DOUBLE, texture * primary } }\n";
    }
    return Shader("RenderFX/Skybox", properties, passes);
}
} // namespace

// Path IDs are fixed: the materials of BuiltinShadingResourceEntries name their shaders by them, 7
// for Diffuse, 203 for Particles/Alpha Blended and 10101 for GUI/Text Shader. Give a new row an
// unused ID, since merging replaces rows that share one.
std::vector<BuiltinShaderText> BuiltinShaderTexts()
{
    const std::string gloss = MainTex("Base (RGB) Gloss (A)") + kSpecular;
    const std::string base = MainTex("Base (RGB)");
    const std::string trans = MainTex("Base (RGB) Trans (A)");
    const std::string transGloss = MainTex("Base (RGB) TransGloss (A)") + kSpecular;
    // One undoubled stage, which also multiplies alpha. The two multiply rows add a lerp by that
    // alpha towards the colour that leaves the target unchanged: 1 for Blend Zero SrcColor, and
    // 0.5 for Blend DstColor SrcColor, which yields 2 * source * target. For plain Multiply,
    // colour 0.2 at alpha 0.25 becomes 0.05 + 0.75 = 0.8.
    const std::string lerpStages = "SetTexture [_MainTex] { combine texture * primary }\n";
    // The text rows take colour from primary and only alpha from the texture, because a font
    // texture holds coverage in alpha alone. Internal-Flare and Internal-Halo declare no property
    // for the texture they sample, so it has to be set from outside the material.
    return {
        { 1, "Normal-DiffuseFast", Surface("Legacy Shaders/Diffuse Fast", base, false) },
        { 2, "Normal-Bumped", Surface("Bumped Diffuse", base + kBump, false) },
        { 3, "Normal-Glossy", Surface("Specular", gloss, true) },
        { 4, "Normal-BumpSpec", Surface("Bumped Specular", gloss + kBump, true) },
        { 5, "Normal-DiffuseDetail",
            Shader("Diffuse Detail", kColor + base + "_Detail (\"Detail (RGB)\", 2D) = \"gray\" {}\n",
                std::string(kOpaqueTags) + "Pass {\n" + kVertexPass + Lit(false) + kLitTexture +
                    "SetTexture [_Detail] { combine previous * texture DOUBLE, previous }\n}\n") },
        { 6, "Normal-VertexLit",
            Shader("VertexLit", kColor + kSpecular + "_Emission (\"Emissive Color\", Color) = (0,0,0,0)\n" + base,
                std::string(kOpaqueTags) + "Pass {\n" + kVertexPass +
                    "Material { Diffuse [_Color] Ambient [_Color] Shininess [_Shininess] Specular [_SpecColor] "
                    "Emission [_Emission] }\nLighting On SeparateSpecular On\n" + kLitTexture + "}\n") },
        { 7, "Normal-Diffuse",
            "Shader \"Diffuse\" {\n"
            "  Properties { _Color (\"Main Color\", Color) = (1,1,1,1) _MainTex (\"Base (RGB)\", 2D) = \"white\" {} }\n"
            "  SubShader { Tags { \"RenderType\"=\"Opaque\" }\n"
            "    Pass { Tags { \"LightMode\" = \"Vertex\" }\n"
            "      Material { Diffuse [_Color] Ambient [_Color] } Lighting On\n"
            "      SetTexture [_MainTex] { combine texture * primary DOUBLE, texture * primary } } }\n"
            "}\n" },
        { 8, "Normal-Parallax", Surface("Parallax Diffuse", base + kParallax + kBump, false) },
        { 9, "Normal-ParallaxSpec", Surface("Parallax Specular", gloss + kParallax + kBump, true) },
        { 10, "Illumin-Diffuse", SelfIllumin("Self-Illumin/Diffuse", base, false) },
        { 11, "Illumin-Bumped", SelfIllumin("Self-Illumin/Bumped Diffuse", base + kBump, false) },
        { 12, "Illumin-Glossy", SelfIllumin("Self-Illumin/Specular", gloss, true) },
        { 13, "Illumin-BumpSpec", SelfIllumin("Self-Illumin/Bumped Specular", gloss + kBump, true) },
        { 14, "Illumin-VertexLit", SelfIllumin("Self-Illumin/VertexLit", kSpecular + base, true) },
        { 15, "Illumin-Parallax", SelfIllumin("Self-Illumin/Parallax Diffuse", base + kParallax + kBump, false) },
        { 16, "Illumin-ParallaxSpec", SelfIllumin("Self-Illumin/Parallax Specular", gloss + kParallax + kBump, true) },
        { 20, "Reflect-Diffuse", Reflective("Reflective/Diffuse", MainTex("Base (RGB) RefStrength (A)"), true, false) },
        { 21, "Reflect-Bumped", Reflective("Reflective/Bumped Diffuse", MainTex("Base (RGB) RefStrength (A)") + kBump, true, false) },
        { 22, "Reflect-Glossy", Reflective("Reflective/Specular", MainTex("Base (RGB) RefStrGloss (A)") + kSpecular, true, true) },
        { 23, "Reflect-BumpSpec", Reflective("Reflective/Bumped Specular", MainTex("Base (RGB) RefStrGloss (A)") + kSpecular + kBump, true, true) },
        { 24, "Reflect-VertexLit", Reflective("Reflective/VertexLit", MainTex("Base (RGB) RefStrength (A)") + kSpecular, true, true) },
        { 25, "Reflect-BumpNolight", Reflective("Reflective/Bumped Unlit", MainTex("Base (RGB), RefStrength (A)") + kBump, false, false) },
        { 26, "Reflect-BumpVertexLit", Reflective("Reflective/Bumped VertexLit", MainTex("Base (RGB) RefStrength (A)") + kSpecular + kBump, true, true) },
        { 27, "Reflect-Parallax", Reflective("Reflective/Parallax Diffuse", MainTex("Base (RGB) RefStrength (A)") + kParallax + kBump, true, false) },
        { 28, "Reflect-ParallaxSpec", Reflective("Reflective/Parallax Specular", MainTex("Base (RGB) Gloss RefStrength (A)") + kSpecular + kParallax + kBump, true, true) },
        { 30, "Alpha-Diffuse", Transparent("Transparent/Diffuse", trans, false) },
        { 31, "Alpha-Bumped", Transparent("Transparent/Bumped Diffuse", trans + kBump, false) },
        { 32, "Alpha-Glossy", Transparent("Transparent/Specular", transGloss, true) },
        { 33, "Alpha-BumpSpec", Transparent("Transparent/Bumped Specular", transGloss + kBump, true) },
        { 34, "Alpha-VertexLit", Transparent("Transparent/VertexLit", kSpecular + trans, true) },
        { 35, "Alpha-Parallax", Transparent("Transparent/Parallax Diffuse", trans + kParallax + kBump, false) },
        { 36, "Alpha-ParallaxSpec", Transparent("Transparent/Parallax Specular", transGloss + kParallax + kBump, true) },
        { 50, "AlphaTest-VertexLit", Cutout("Transparent/Cutout/VertexLit", kSpecular + trans, true) },
        { 51, "AlphaTest-Diffuse", Cutout("Transparent/Cutout/Diffuse", trans, false) },
        { 52, "AlphaTest-Bumped", Cutout("Transparent/Cutout/Bumped Diffuse", trans + kBump, false) },
        { 53, "AlphaTest-Glossy", Cutout("Transparent/Cutout/Specular", transGloss, true) },
        { 54, "AlphaTest-BumpSpec", Cutout("Transparent/Cutout/Bumped Specular", transGloss + kBump, true) },
        { 60, "Shadow-ScreenBlur", Copy("Hidden/Shadow-ScreenBlur") },
        { 61, "Camera-DepthTexture",
            Shader("Hidden/Camera-DepthTexture", MainTex("") + kColor + kCutoff,
                "Tags { \"RenderType\"=\"Opaque\" }\nPass { Fog { Mode Off } Lighting Off Color (1,1,1,1) }\n") },
        { 62, "Camera-DepthNormalTexture",
            Shader("Hidden/Camera-DepthNormalTexture", MainTex("") + kColor + kCutoff,
                "Tags { \"RenderType\"=\"Opaque\" }\nPass { Fog { Mode Off } Lighting Off Color (0.5,0.5,1,1) }\n") },
        { 63, "Internal-PrePassLighting", Copy("Hidden/Internal-PrePassLighting") },
        { 64, "Internal-PrePassCollectShadows", Copy("Hidden/Internal-PrePassCollectShadows") },
        { 65, "Internal-CombineDepthNormals", Copy("Hidden/Internal-CombineDepthNormals") },
        { 66, "Internal-BlitCopy", Copy("Hidden/BlitCopy") },
        { 67, "Shadow-ScreenBlurRotated", Copy("Hidden/Shadow-ScreenBlurRotated") },
        { 100, "Decal",
            Shader("Decal", kColor + base + "_DecalTex (\"Decal (RGBA)\", 2D) = \"black\" {}\n",
                std::string(kOpaqueTags) + "Pass {\n" + kVertexPass + Lit(false) +
                    "SetTexture [_MainTex] { combine texture }\n"
                    "SetTexture [_DecalTex] { combine texture lerp (texture) previous }\n"
                    "SetTexture [_MainTex] { combine previous * primary DOUBLE, previous * primary }\n}\n") },
        { 101, "Flare",
            Shader("FX/Flare", "_MainTex (\"Particle Texture\", 2D) = \"black\" {}\n",
                std::string(kParticleState) + "ZTest Always Blend One One\n"
                    "Pass { SetTexture [_MainTex] { combine texture * primary, texture } }\n") },
        { 102, "Internal-Flare",
            Shader("Hidden/Internal-Flare", "",
                std::string(kParticleState) + "ZTest Always Blend One One\n"
                    "Pass { SetTexture [_FlareTexture] { combine texture * primary, texture } }\n") },
        { 103, "skybox cubed",
            Shader("RenderFX/Skybox Cubed",
                "_Tint (\"Tint Color\", Color) = (0.5,0.5,0.5,0.5)\n_Tex (\"Cubemap\", Cube) = \"white\" {}\n",
                "Tags { \"Queue\"=\"Background\" \"RenderType\"=\"Background\" }\n"
                "Cull Off ZWrite Off Fog { Mode Off } Lighting Off Color [_Tint]\n"
                "Pass { SetTexture [_Tex] { combine texture * primary DOUBLE, texture * primary } }\n") },
        { 104, "skybox", SkyboxSixSided() },
        { 105, "Internal-Halo",
            Shader("Hidden/Internal-Halo", "",
                "Tags { \"Queue\"=\"Transparent\" \"IgnoreProjector\"=\"True\" }\n"
                "Cull Off Lighting Off ZWrite Off Fog { Color (0,0,0,0) } Blend OneMinusDstColor One\n"
                "BindChannels { Bind \"Color\", color Bind \"Vertex\", vertex Bind \"TexCoord\", texcoord }\n"
                "Pass { SetTexture [_HaloFalloff] { combine primary * texture alpha } }\n") },
        { 200, "Particle Add",
            Particle("Particles/Additive", "Blend SrcAlpha One",
                "SetTexture [_MainTex] { constantColor [_TintColor] combine constant * primary }\n"
                "SetTexture [_MainTex] { combine texture * previous DOUBLE }\n", true) },
        { 201, "Particle AddMultiply",
            Particle("Particles/~Additive-Multiply", "Blend One OneMinusSrcAlpha",
                "SetTexture [_MainTex] { constantColor [_TintColor] combine constant * primary }\n"
                "SetTexture [_MainTex] { combine texture * previous DOUBLE }\n", true) },
        { 202, "Particle AddSmooth", Particle("Particles/Additive (Soft)", "Blend One OneMinusSrcColor", lerpStages, false) },
        { 203, "Particle Alpha Blend",
            "Shader \"Particles/Alpha Blended\" {\n"
            "  Properties { _TintColor (\"Tint Color\", Color) = (0.5,0.5,0.5,0.5) _MainTex (\"Particle Texture\", 2D) = \"white\" {} }\n"
            "  SubShader { Tags { \"Queue\"=\"Transparent\" \"IgnoreProjector\"=\"True\" }\n"
            "    Blend SrcAlpha OneMinusSrcAlpha Cull Off Lighting Off ZWrite Off\n"
            "    BindChannels { Bind \"Color\", color Bind \"Vertex\", vertex Bind \"TexCoord\", texcoord }\n"
            "    Pass { SetTexture [_MainTex] { constantColor [_TintColor] combine constant * primary }\n"
            "      SetTexture [_MainTex] { combine texture * previous DOUBLE } } }\n"
            "}\n" },
        { 205, "Particle Multiply",
            Particle("Particles/Multiply", "Blend Zero SrcColor",
                lerpStages + "SetTexture [_MainTex] { constantColor (1,1,1,1) combine previous lerp (previous) constant }\n",
                false) },
        { 206, "Particle MultiplyDouble",
            Particle("Particles/Multiply (Double)", "Blend DstColor SrcColor",
                lerpStages + "SetTexture [_MainTex] { constantColor (0.5,0.5,0.5,0.5) combine previous lerp (previous) constant }\n",
                false) },
        { 207, "Particle Premultiply Blend",
            Particle("Particles/Alpha Blended Premultiply", "Blend One OneMinusSrcAlpha", lerpStages, false) },
        { 208, "Particle VertexLit Blended",
            Shader("Particles/VertexLit Blended",
                "_EmisColor (\"Emissive Color\", Color) = (0.2,0.2,0.2,0)\n_MainTex (\"Particle Texture\", 2D) = \"white\" {}\n",
                "Tags { \"Queue\"=\"Transparent\" \"IgnoreProjector\"=\"True\" \"RenderType\"=\"Transparent\" }\n"
                "Cull Off ZWrite Off Blend SrcAlpha OneMinusSrcAlpha\n"
                "Pass { Tags { \"LightMode\" = \"Vertex\" }\n"
                "Lighting On Material { Emission [_EmisColor] } ColorMaterial AmbientAndDiffuse\n"
                "SetTexture [_MainTex] { combine primary * texture }\n}\n") },
        { 9000, "Internal-GUITextureClip",
            Gui("Hidden/Internal-GUITextureClip", "_GUIClipTexture (\"Clip Texture\", 2D) = \"white\" {}\n",
                "SetTexture [_MainTex] { combine primary * texture DOUBLE, primary * texture DOUBLE }\n"
                "SetTexture [_GUIClipTexture] { combine previous, previous * texture alpha }\n") },
        { 9001, "Internal-GUITextureClipText",
            Gui("Hidden/Internal-GUITextureClipText", "_GUIClipTexture (\"Clip Texture\", 2D) = \"white\" {}\n",
                "SetTexture [_MainTex] { combine primary, primary * texture alpha }\n"
                "SetTexture [_GUIClipTexture] { combine previous, previous * texture alpha }\n") },
        { 9002, "Internal-GUITexture",
            Gui("Hidden/Internal-GUITexture", "",
                "SetTexture [_MainTex] { combine primary * texture DOUBLE, primary * texture DOUBLE }\n") },
        { 9003, "Internal-GUITextureBlit",
            Gui("Hidden/Internal-GUITextureBlit", "", "SetTexture [_MainTex] { combine primary * texture }\n") },
        { 10101, "Font",
            "Shader \"GUI/Text Shader\" {\n"
            "  Properties { _MainTex (\"Font Texture\", 2D) = \"white\" {} _Color (\"Text Color\", Color) = (1,1,1,1) }\n"
            "  SubShader { Tags { \"Queue\"=\"Transparent\" \"IgnoreProjector\"=\"True\" }\n"
            "    Lighting Off Cull Off ZTest Always ZWrite Off Fog { Mode Off } Blend SrcAlpha OneMinusSrcAlpha\n"
            "    Pass { Color [_Color] SetTexture [_MainTex] { combine primary, texture * primary } } }\n"
            "}\n" },
    };
}

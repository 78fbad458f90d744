/*
 * Turns a fixed-function state into a linked GLSL ES program and keeps it for the next draw with
 * the same state. A lookup builds a program key. On a miss it gets a vertex and a fragment shader
 * from their own caches, each with a narrower key, generates the text of those not yet there, and
 * links the pair. Linking fixes attribute locations and sampler units and records the active
 * uniforms, from which ApplyValues later uploads the built-in vectors. The keys and the generators
 * depend on each other: a state field that changes the generated text must also be in the matching
 * key, or two different states would share one shader.
 */
#include "Runtime/GfxDevice/opengles20/FixedFunctionGLES20.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles20/GlslGpuProgramGLES20.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"
#include <GLES2/gl2.h>
#include <algorithm>
#include <cstring>
#include <memory>

FixedFunctionStateGLES20::FixedFunctionStateGLES20()
{
	// An all-ones combiner word is what the device's -1 for an unset combiner becomes when cast to
	// uint32_t, so a fresh state and an unset unit agree. Entries at or above texUnitCount enter
	// no key and no shader text.
	std::fill(texUnitColorCombiner, texUnitColorCombiner + kMaxUnits, ~0u);
	std::fill(texUnitAlphaCombiner, texUnitAlphaCombiner + kMaxUnits, ~0u);
	std::fill(texUnitCube, texUnitCube + kMaxUnits, false);
	std::fill(texUnitGen, texUnitGen + kMaxUnits, 0);
}

namespace
{
// Collects the fields that shape the vertex shader apart from the per-unit ones. texUnitCount goes
// last, directly before the per-unit entries the callers append, so keys with different unit
// counts differ before their lengths matter.
void AppendVertexFields(const FixedFunctionStateGLES20& s, std::vector<int64_t>& key)
{
	key.insert(key.end(), { s.lightingEnabled, s.specularEnabled, s.onlyDirectionalLights, s.lightCount,
		s.useUniformInsteadOfVertexColor, s.useVertexColorAsAmbientAndDiffuse, s.useVertexColorAsEmission, s.fogMode,
		s.texUnitCount });
}
}

// Holds what the vertex and fragment keys hold together, since a program is a pair of both
// shaders. With two units it has 9 shared fields, 2 * 4 unit fields and the alpha test, 18 entries
// in all.
std::vector<int64_t> FixedFunctionProgramKey(const FixedFunctionStateGLES20& s)
{
	std::vector<int64_t> key;
	AppendVertexFields(s, key);
	for (int i = 0; i < s.texUnitCount; ++i)
		key.insert(key.end(), { s.texUnitCube[i], s.texUnitGen[i], s.texUnitColorCombiner[i], s.texUnitAlphaCombiner[i] });
	key.push_back(s.alphaTest);
	return key;
}

// Leaves out combiners and alpha test, which GenerateVertexShaderGLES20 does not read. States that
// differ in those alone share one vertex shader; with two units the key has 9 + 2 * 2 = 13
// entries.
std::vector<int64_t> FixedFunctionVertexKey(const FixedFunctionStateGLES20& s)
{
	std::vector<int64_t> key;
	AppendVertexFields(s, key);
	for (int i = 0; i < s.texUnitCount; ++i)
		key.insert(key.end(), { s.texUnitCube[i], s.texUnitGen[i] });
	return key;
}

// Lighting and material flags are absent because the fragment shader sees their result through
// v_color alone. Cube and generation mode stay in, as they choose the varying's type and the
// sampler. Two units give 2 + 2 * 4 + 1 = 11 entries.
std::vector<int64_t> FixedFunctionFragmentKey(const FixedFunctionStateGLES20& s)
{
	std::vector<int64_t> key = { s.fogMode, s.texUnitCount };
	for (int i = 0; i < s.texUnitCount; ++i)
		key.insert(key.end(), { s.texUnitCube[i], s.texUnitGen[i], s.texUnitColorCombiner[i], s.texUnitAlphaCombiner[i] });
	key.push_back(s.alphaTest);
	return key;
}

namespace
{
// These wrappers take uniform names from the engine's built-in tables, so the generated text uses
// the names the engine knows its parameters by. The indexed ones rely on the enumerators of a
// group being consecutive.
const char* MVP() { return GetBuiltinStateMatrixName(kShaderMatMVP); }
const char* MV() { return GetBuiltinStateMatrixName(kShaderMatModelView); }
const char* TextureMatrix(int unit) { return GetBuiltinStateMatrixName(kShaderMatTexture0 + unit); }
const char* LightColor(int k) { return GetBuiltinVectorParamName(kShaderVecLight0Diffuse + k); }
const char* LightPosition(int k) { return GetBuiltinVectorParamName(kShaderVecLight0Position + k); }
const char* LightSpotDirection(int k) { return GetBuiltinVectorParamName(kShaderVecLight0SpotDirection + k); }
const char* LightAtten(int k) { return GetBuiltinVectorParamName(kShaderVecLight0Atten + k); }

// Tells whether main needs the eyePosition local and the model-view uniform. It must cover each
// place in GenerateVertexShaderGLES20 that writes eyePosition into the text: spot lights, fog
// distance and cube reflection. A use it misses would give a shader with an undeclared name.
bool NeedsEyePosition(const FixedFunctionStateGLES20& s)
{
	if (s.lightingEnabled && s.lightCount > 0 && !s.onlyDirectionalLights)
		return true;
	if (s.fogMode > 0)
		return true;
	for (int i = 0; i < s.texUnitCount; ++i)
		if (s.texUnitGen[i] == kTexGenCubeReflect)
			return true;
	return false;
}

// Both generators call this, so the two stages declare the same varying; a type that differed
// between them would fail at link. Object generation passes all four components, because its
// division by w happens per fragment, while plain 2D coordinates are divided in the vertex shader.
void WriteTexCoordVarying(std::ostringstream& out, const FixedFunctionStateGLES20& s, int i)
{
	if (s.texUnitCube[i])
		out << "varying highp vec3 v_texCoord";
	else if (s.texUnitGen[i] == kTexGenObject)
		out << "varying highp vec4 v_texGenObjCoord";
	else
		out << "varying highp vec2 v_texCoord";
	out << i << ";\n";
}

// Writes the material and light uniforms and the lighting functions that main calls. D is the GLSL
// expression for the diffuse colour. It is pasted into computeLighting, which is why the functions
// take a vertexColor parameter: when D is "vertexColor" it must resolve there too.
void WriteLightingDeclarations(std::ostringstream& out, const FixedFunctionStateGLES20& s, const char* D)
{
	out << "struct LightModelParameters {\n" << "    vec4 ambient;\n" << "};\n"
		<< "struct MaterialParameters {\n" << "    vec4 emission;\n" << "    vec4 ambient;\n" << "    vec4 diffuse;\n"
		<< "    vec4 specular;\n" << "    float shininess;\n" << "};\n"
		<< "uniform LightModelParameters _glesLightModel;\n" << "uniform MaterialParameters _glesFrontMaterial;\n";
	if (s.lightCount <= 0)
		return;
	out << "struct LightSourceParameters {\n" << "    vec4 diffuse;\n" << "    vec4 position;\n"
		<< "    vec3 spotDirection;\n" << "    vec4 atten;\n" << "};\n";
	out << "uniform vec4 " << GetBuiltinVectorParamName(kShaderVecLightModelAmbient) << ";\n";
	// Four lights are declared whatever lightCount is, matching the cap of four in the loop of
	// main. Those that main does not read cost no more than their declaration.
	for (int k = 0; k < 4; ++k)
		out << "uniform vec4 " << LightColor(k) << ";\n" << "uniform vec4 " << LightPosition(k) << ";\n"
			<< "uniform vec4 " << LightSpotDirection(k) << ";\n" << "uniform vec4 " << LightAtten(k) << ";\n";
	out << "uniform mat3 _glesNormalMatrix;\n";
	// Works for both kinds of light through w. With an eye position of w = 1, a point light (w =
	// 1) gives the difference of the two points, and a directional light (w = 0) gives its own
	// direction, so (0, 0, 1, 0) yields (0, 0, 1).
	out << "\nvec3 direction (vec4 from, vec4 to)\n" << "{\n" << "    return (to.xyz * from.w - from.xyz * to.w);\n" << "}\n";
	out << "\nvec3 computeLighting(LightSourceParameters light, vec3 dirToLight, vec3 eyeNormal, vec4 vertexColor)\n" << "{\n"
		<< "    float NdotL = max(dot(eyeNormal, dirToLight), 0.0);\n"
		<< "    vec3 color = NdotL * " << D << ".rgb * light.diffuse.rgb;\n";
	// The half vector takes (0, 0, 1) as the direction to the viewer in eye space, so no eye
	// position is needed. The test on NdotL keeps highlights off surfaces that face away from the
	// light.
	if (s.specularEnabled)
		out << "    if (NdotL > 0.0)\n" << "    {\n" << "        vec3 h = normalize(dirToLight + vec3(0.0, 0.0, 1.0));\n"
			<< "\t\tfloat HdotN = max(dot(eyeNormal, h), 0.0);\n"
			<< "        color += pow(HdotN, _glesFrontMaterial.shininess) * _glesFrontMaterial.specular.rgb * light.diffuse.rgb;\n"
			<< "    }\n";
	out << "    return color;\n" << "}\n";
	out << "\nvec3 computeDirLight(LightSourceParameters light, vec3 eyeNormal, vec4 vertexColor)\n" << "{\n"
		<< "    vec3 dirToLight = light.position.xyz;\n"
		<< "    return clamp(computeLighting(light, dirToLight, eyeNormal, vertexColor), 0.0, 1.0);\n" << "}\n";
	// atten.x is the cosine of the outer cone, atten.y the reciprocal of the cosine range and
	// atten.z the quadratic falloff. For a light without a cone the device sends x = -1 and y = 1;
	// rho is at least 0, so (rho + 1) * 1 clamps to 1 and the cone has no effect. Directional
	// lights mixed with others pass through here as well.
	out << "\nvec3 computeSpotLight(LightSourceParameters light, vec4 eyePosition, vec3 eyeNormal, vec4 vertexColor)\n" << "{\n"
		<< "    vec3 dirToLight = direction(eyePosition, light.position);\n"
		<< "    float distSqr = dot(dirToLight, dirToLight);\n"
		<< "    float att = 1.0 / (1.0 + light.atten.z * distSqr);\n"
		<< "    dirToLight *= inversesqrt(distSqr);\n"
		<< "    float rho = max(dot(dirToLight, light.spotDirection), 0.0);\n"
		<< "    float spotAtt = (rho - light.atten.x) * light.atten.y;\n"
		<< "    spotAtt = clamp(spotAtt, 0.0, 1.0);\n"
		<< "    return clamp(att * spotAtt * computeLighting(light, dirToLight, eyeNormal, vertexColor), 0.0, 1.0);\n" << "}\n";
}
}

// Builds the text in the order GLSL needs: uniforms, attributes and varyings, then the lighting
// functions, then main. Inside main, vertexColor and eyePosition come first because the texture,
// fog and lighting steps read them.
std::string GenerateVertexShaderGLES20(const FixedFunctionStateGLES20& s)
{
	std::ostringstream out;
	const bool eyePosition = NeedsEyePosition(s);
	// D, A and E are GLSL expressions for diffuse, ambient and emission, each naming either a
	// material member or the vertex colour. The choice is made while generating, so the shader has
	// no branch for it.
	const char* D = s.useVertexColorAsAmbientAndDiffuse ? "vertexColor" : "_glesFrontMaterial.diffuse";
	const char* A = s.useVertexColorAsAmbientAndDiffuse ? "vertexColor" : "_glesFrontMaterial.ambient";
	const char* E = s.useVertexColorAsEmission ? "vertexColor" : "_glesFrontMaterial.emission";

	out << "uniform highp mat4 " << MVP() << ";\n";
	if (eyePosition)
		out << "uniform highp mat4 " << MV() << ";\n";
	out << "attribute highp vec4 _glesVertex;\n" << "attribute mediump vec3 _glesNormal;\n";
	// A mesh without colours reads one uniform instead of the attribute. Main copies either source
	// into vertexColor, so the later text need not know which was used.
	out << (s.useUniformInsteadOfVertexColor ? "uniform lowp vec4 _glesFFColor;\n" : "attribute lowp vec4 _glesColor;\n");
	out << "varying lowp vec4 v_color;\n";
	if (s.fogMode > 0)
		out << "uniform highp vec4 _glesFogParams;\n" << "varying lowp float _glesFogFactor;\n";
	for (int i = 0; i < s.texUnitCount; ++i)
	{
		out << "attribute highp vec4 _glesMultiTexCoord" << i << ";\n";
		WriteTexCoordVarying(out, s, i);
		out << "uniform highp mat4 " << TextureMatrix(i) << ";\n";
	}
	if (s.lightingEnabled)
		WriteLightingDeclarations(out, s, D);

	out << "\nvoid main()\n" << "{\n" << "    gl_Position = " << MVP() << " * _glesVertex;\n";
	out << (s.useUniformInsteadOfVertexColor ? "    vec4 vertexColor = _glesFFColor;\n" : "    vec4 vertexColor = _glesColor;\n");
	if (eyePosition)
		out << "    highp vec4 eyePosition  = " << MV() << " * _glesVertex;\n";
	for (int i = 0; i < s.texUnitCount; ++i)
	{
		if (s.texUnitCube[i])
		{
			out << "    v_texCoord" << i << " = " << "vec3(" << TextureMatrix(i) << " * _glesMultiTexCoord" << i << ");\n";
			// The coordinate attribute carries normals in this mode, and the texture matrix has
			// taken them to eye space. The first assignment leaves the normal in v_texCoord; the
			// inner block then replaces it with the reflected eye vector. The braces let several
			// units each declare their own n.
			if (s.texUnitGen[i] == kTexGenCubeReflect)
				out << "{\n" << "    vec3 n = v_texCoord" << i << ".xyz;\n"
					<< "    v_texCoord" << i << " = reflect(eyePosition.xyz * eyePosition.w, n);\n" << "}\n";
		}
		else if (s.texUnitGen[i] == kTexGenObject)
			out << "    v_texGenObjCoord" << i << " = " << "(" << TextureMatrix(i) << " * _glesMultiTexCoord" << i << ").xyzw;\n";
		else
			out << "    vec4 tmpTexCoord" << i << " = (" << TextureMatrix(i) << " * _glesMultiTexCoord" << i << ").xyzw;\n"
				<< "    v_texCoord" << i << " = tmpTexCoord" << i << ".xy / tmpTexCoord" << i << ".w;\n";
	}
	if (s.fogMode > 0)
		out << "\tfloat fogFragCoord = length(eyePosition.xyz);\n";
	// The factor is 1 for no fog and 0 for full fog, as the fragment shader mixes from the fog
	// colour towards the surface colour. Each mode reads other components of _glesFogParams: z and
	// w for mode 1, y for mode 2, x for mode 3.
	if (s.fogMode == 2)
		out << "\tfloat _fogArg = _glesFogParams.y * fogFragCoord;\n" << "\t_glesFogFactor = clamp(exp2(-_fogArg), 0.0, 1.0);\n";
	else if (s.fogMode == 3)
		out << "\tfloat _fogArg = _glesFogParams.x * fogFragCoord;\n" << "\t_glesFogFactor = clamp(exp2(-_fogArg*_fogArg), 0.0, 1.0);\n";
	else if (s.fogMode == 1)
		out << "\t_glesFogFactor = clamp(_glesFogParams.z * fogFragCoord + _glesFogParams.w, 0.0, 1.0);\n";
	if (s.lightingEnabled)
	{
		// This base term holds even with no lights: emission plus ambient times the light model's
		// ambient. Lights add to it below, each clamped to 0..1 before it is added.
		out << "    vec3 color        = " << E << ".rgb + " << A << ".rgb * _glesLightModel.ambient.rgb;\n";
		if (s.lightCount > 0)
		{
			out << "    vec3 eyeNormal    = normalize(_glesNormalMatrix * _glesNormal);\n";
			// Each light adds its own lines instead of a GLSL loop. The device may pass a
			// lightCount of 8 after rounding up; the cap keeps the text within the four declared
			// lights.
			for (int j = 0; j < std::min<int>(s.lightCount, 4); ++j)
			{
				out << "    LightSourceParameters light" << j << ";\n"
					<< "    light" << j << ".diffuse = " << LightColor(j) << ";\n"
					<< "    light" << j << ".position = " << LightPosition(j) << ";\n"
					<< "    light" << j << ".spotDirection = " << LightSpotDirection(j) << ".xyz;\n"
					<< "    light" << j << ".atten = " << LightAtten(j) << ";\n";
				if (s.onlyDirectionalLights)
					out << "    color += computeDirLight(light" << j << ", eyeNormal, vertexColor);\n";
				else
					out << "    color += computeSpotLight(light" << j << ", eyePosition, eyeNormal, vertexColor);\n";
			}
		}
		// Lighting changes the colour alone; alpha comes unlit from the diffuse source, so
		// material or vertex transparency survives.
		out << "    float alpha = " << D << ".a;\n" << "    v_color = vec4(color, alpha);\n";
	}
	else
		out << "    v_color = vertexColor;\n";
	out << "}\n";
	return out.str();
}

// Writes one operand as text. Bit 8 of operand inverts it, bit 4 replicates its alpha, and the two
// low bits of source choose among previous result, texture, constant and vertex colour. For
// example 13 (8 + 4 + 1) with the RGB part gives "(vec4(1.0) - texture).aaa".
void WriteCombinerSource(std::ostringstream& out, int unit, int part, int operand, int source)
{
	static const char* const kSwizzles[2][3] = { { ".rgba", ".rgb", ".a" }, { ".aaaa", ".aaa", ".a" } };
	out << "(";
	if (operand & 8)
		out << "vec4(1.0) - ";
	switch (source & 3)
	{
	case 0: out << "prev"; break;
	case 1: out << "texture"; break;
	case 2: out << "_glesTextureEnvColor" << unit; break;
	default: out << "v_color"; break;
	}
	out << ")" << kSwizzles[(operand & 4) ? 1 : 0][part];
}

// Writes one assignment to color from a packed combiner word: scale in the top byte, then source
// 0, operation, and source 1 in the lowest byte. For example 0x01010100 with the whole-colour part
// gives "color = (texture).rgba * (prev).rgba;".
void WriteCombinerOperation(std::ostringstream& out, int unit, uint32_t combiner, int part)
{
	enum { kReplace = 0, kModulate, kAdd, kAddSigned, kSubtract, kDot3 = 6, kDot3RGBA, kLerp = 100, kMultiplyAdd, kMultiplySubtract };
	const int source0 = (combiner >> 16) & 0xFF;
	const int source1 = combiner & 0xFF;
	const int operationByte = (combiner >> 8) & 0xFF;
	const int scale = (combiner >> 24) & 0xFF;
	int operation = operationByte;
	int source2 = 0;
	// Bit 0x80 marks a three-operand form: bits 5 and 6 choose the operation and the low five bits
	// are the third source. Setting bit 4 makes that source read its alpha. Thus 0xA1 means
	// multiply-add with the texture's alpha: source 0 * texture.aaa + source 1.
	if (operationByte & 0x80)
	{
		source2 = (operationByte & 0x1F) | 4;
		switch ((operationByte >> 5) & 3)
		{
		case 1: operation = kMultiplyAdd; break;
		case 3: operation = kMultiplySubtract; break;
		case 2: ErrorString("Combiner function not supported by OpenGLES, defaulting to LERP!"); operation = kLerp; break;
		default: operation = kLerp; break;
		}
	}
	// A dot product writes all four channels at once. The colour call is therefore widened to the
	// whole vector, and an alpha call with such an operation writes nothing.
	const bool dot3 = operation == kDot3 || operation == kDot3RGBA;
	if (dot3 && part == kCombinerPartAlpha)
		return;
	if (dot3)
		part = kCombinerPartAll;
	static const char* const kSuffix[] = { "", ".rgb", ".a" };
	static const char* const kType[] = { "vec4", "vec3", "float" };
	auto a = [&](int which, int forPart) {
		std::ostringstream s;
		const int byte = which == 0 ? source0 : which == 1 ? source1 : source2;
		WriteCombinerSource(s, unit, forPart, byte, byte);
		return s.str();
	};
	out << "        color" << kSuffix[part] << " = ";
	// Sums and differences are put in parentheses because the scale is appended after the
	// expression; without them a scale of 2 would multiply the last term alone.
	switch (operation)
	{
	case kReplace: out << a(0, part); break;
	case kModulate: out << a(0, part) << " * " << a(1, part); break;
	case kAdd: out << "(" << a(0, part) << " + " << a(1, part) << ")"; break;
	case kAddSigned: out << "(" << a(0, part) << " + " << a(1, part) << " - " << kType[part] << "(0.5)" << ")"; break;
	case kSubtract: out << "(" << a(0, part) << " - " << a(1, part) << ")"; break;
	// GLSL mix returns its second argument when the weight is 1, so source 0 is passed second: a
	// third-source alpha of 1 selects source 0, and 0 selects source 1.
	case kLerp: out << "mix(" << a(1, part) << ", " << a(0, part) << ", " << a(2, kCombinerPartAlpha) << ")"; break;
	case kDot3:
		// Sources are shifted from 0..1 to -0.5..0.5, and the factor 4 restores the range of a
		// signed dot product. Alpha comes from source 0 here, while the RGBA form also puts the
		// dot product into alpha.
		out << "vec4" << "(vec3(4.0 * dot(" << a(0, kCombinerPartRGB) << " - vec3(0.5), " << a(1, kCombinerPartRGB)
			<< " - vec3(0.5))), " << a(0, kCombinerPartAlpha) << ")";
		break;
	case kDot3RGBA:
		out << "vec4" << "(4.0 * dot(" << a(0, kCombinerPartRGB) << " - vec3(0.5), " << a(1, kCombinerPartRGB) << " - vec3(0.5)))";
		break;
	case kMultiplyAdd: out << "(" << a(0, part) << " * " << a(2, part) << " + " << a(1, part) << ")"; break;
	case kMultiplySubtract: out << "(" << a(0, part) << " * " << a(2, part) << " - " << a(1, part) << ")"; break;
	default:
		ErrorString(Format("Error: Unsupported combiner operation %d\n", operation));
		// An unknown operation still yields a well-formed assignment of the right type, a constant
		// one, so the rest of the shader compiles.
		out << kType[part] << "(1.0)";
		break;
	}
	if (scale != 1)
		out << " * float(" << scale << ".0)";
	out << ";\n";
}

// Chains the units: each combiner block reads the result of the one before through prev and writes
// color. Fog is then applied to rgb alone, and the alpha test comes last on the combined alpha.
std::string GenerateFragmentShaderGLES20(const FixedFunctionStateGLES20& s)
{
	std::ostringstream out;
	const bool alphaTest = s.alphaTest != kFuncDisabled && s.alphaTest != kFuncAlways;
	out << "varying lowp vec4 v_color;\n";
	if (alphaTest)
		out << "uniform lowp float _glesAlphaTestReference;\n";
	if (s.fogMode > 0)
		out << "uniform lowp vec4 _glesFogColor;\n" << "varying lowp float _glesFogFactor;\n";
	for (int i = 0; i < s.texUnitCount; ++i)
	{
		WriteTexCoordVarying(out, s, i);
		out << (s.texUnitCube[i] ? "uniform samplerCube u_sampler" : "uniform sampler2D u_sampler") << i << ";\n";
		out << "uniform mediump vec4 _glesTextureEnvColor" << i << ";\n";
	}
	out << "\nvoid main()\n" << "{\n" << "    lowp vec4 color = v_color;\n";
	// Object-generated coordinates arrive undivided. Declaring a local with the usual v_texCoord
	// name lets the fetch below use one form for each kind of coordinate.
	for (int i = 0; i < s.texUnitCount; ++i)
		if (!s.texUnitCube[i] && s.texUnitGen[i] == kTexGenObject)
			out << "\thighp vec2 v_texCoord" << i << " = v_texGenObjCoord" << i << ".xy / v_texGenObjCoord" << i << ".w;\n";
	for (int i = 0; i < s.texUnitCount; ++i)
	{
		// Each unit gets its own GLSL block so that texture and prev can be declared again for the
		// next one.
		out << "    {\n        /* Combiner " << i << " */\n";
		out << "        lowp vec4 texture = " << (s.texUnitCube[i] ? "textureCube" : "texture2D") << "(u_sampler" << i
			<< ", v_texCoord" << i << ");\n";
		// prev is a copy, so when colour and alpha are combined by separate statements, the second
		// still reads the value from before the first. The first unit starts from the vertex
		// colour.
		out << "        lowp vec4 prev = " << (i == 0 ? "v_color" : "color") << ";\n";
		if (s.texUnitColorCombiner[i] != s.texUnitAlphaCombiner[i])
		{
			// Colour must come before alpha: a dot product in the colour combiner writes all four
			// channels, and the alpha statement then replaces its own.
			WriteCombinerOperation(out, i, s.texUnitColorCombiner[i], kCombinerPartRGB);
			WriteCombinerOperation(out, i, s.texUnitAlphaCombiner[i], kCombinerPartAlpha);
		}
		else
			WriteCombinerOperation(out, i, s.texUnitColorCombiner[i], kCombinerPartAll);
		out << "    }\n";
	}
	if (s.fogMode > 0)
		out << "    gl_FragColor = vec4 (mix(_glesFogColor.rgb, color.rgb, _glesFogFactor), color.a);\n";
	else
		out << "    gl_FragColor = color;\n";
	if (alphaTest)
	{
		// The table holds the comparison under which a fragment is dropped, the opposite of the
		// test it must pass. A value of 7 writes "if (color.a < _glesAlphaTestReference)", so
		// alpha equal to the reference is kept. With kFuncNever no condition is written and the
		// discard stands alone.
		static const char* const kFailing[] = { "", "", ">=", "!=", ">", "<=", "==", "<" };
		if (s.alphaTest != kFuncNever && s.alphaTest < 8)
			out << "    if (color.a " << kFailing[s.alphaTest] << "_glesAlphaTestReference)\n";
		out << "        discard;\n";
	}
	out << "}\n";
	return out.str();
}

// --- Programs ---

FixedFunctionProgramGLES20::FixedFunctionProgramGLES20(unsigned vertexShader, unsigned fragmentShader)
	: m_VertexShader(vertexShader), m_FragmentShader(fragmentShader)
{
	// A failed link leaves m_Program at 0. The object still exists and is cached, so the link is
	// not tried again for this state, and ApplyValues returns early for it.
	Link();
	ReleaseGLSLCompilerES2();
}

FixedFunctionProgramGLES20::~FixedFunctionProgramGLES20()
{
	// Only the program is deleted here. The two shaders belong to the caches, since other programs
	// may be linked from them.
	if (m_Program)
	{
		ForgetGLSLProgramES2();
		glDeleteProgram(m_Program);
	}
}

bool FixedFunctionProgramGLES20::Link()
{
	if (!gGraphicsCaps.hasGLSL)
		return false;
	m_Program = glCreateProgram();
	static const char* const kAttributes[] = { "_glesVertex", "_glesColor", "_glesNormal", "_glesMultiTexCoord0",
		"_glesMultiTexCoord1", "_glesMultiTexCoord2", "_glesMultiTexCoord3", "_glesMultiTexCoord4", "_glesMultiTexCoord5",
		"_glesMultiTexCoord6", "_glesMultiTexCoord7" };
	// Bindings take effect at the next link, so they must precede glLinkProgram. Position is 0,
	// colour 1, normal 2 and texture unit n is 3 + n; the code that sets vertex pointers uses the
	// same numbers.
	for (int location = 0; location < 11; ++location)
		if (location < gGraphicsCaps.maxAttributes)
			glBindAttribLocation(m_Program, location, kAttributes[location]);
	glAttachShader(m_Program, m_VertexShader);
	glAttachShader(m_Program, m_FragmentShader);
	glLinkProgram(m_Program);
	GLint linked = 0;
	glGetProgramiv(m_Program, GL_LINK_STATUS, &linked);
	if (!linked)
	{
		PrintGLSLInfoLog(m_Program, kGLSLLogProgram);
		glDeleteProgram(m_Program);
		m_Program = 0;
		return false;
	}
	// glUniform1i writes to the current program, so it must be made current before the samplers
	// are set. Sampler n reads texture unit n for good; units the shader lacks report -1 and are
	// skipped.
	UseGLSLProgramES2(m_Program);
	for (int unit = 0; unit < 8; ++unit)
	{
		const GLint location = glGetUniformLocation(m_Program, ("u_sampler" + std::to_string(unit)).c_str());
		if (location != -1)
			glUniform1i(location, unit);
	}
	GLint count = 0;
	glGetProgramiv(m_Program, GL_ACTIVE_UNIFORMS, &count);
	// Records each active uniform with its location. A GLSL name that stands for a built-in value
	// is registered under its engine name, which lets ApplyValues find it by index; other names
	// are kept as they are.
	for (GLint i = 0; i < count; ++i)
	{
		char name[1024];
		GLint size = 0;
		GLenum type = 0;
		glGetActiveUniform(m_Program, i, sizeof(name), nullptr, &size, &type, name);
		const GLint location = glGetUniformLocation(m_Program, name);
		const GLSLBuiltinUniform* builtin = FindGLSLBuiltinUniform(name);
		const char* registrationName = builtin ? builtin->engineName : name;
		AddGLSLValueOrMatrixParam(m_Params, type, location, registrationName);
	}
	return true;
}

// Uploads the vectors whose names are engine built-ins; matrices are left to the device's state
// matrix bindings. The program must be current first because glUniform calls act on it.
void FixedFunctionProgramGLES20::ApplyValues(const BuiltinShaderParamValues& values)
{
	if (!m_Program)
		return;
	UseGLSLProgramES2(m_Program);
	for (const GpuProgramParameters::ValueParameter& param : m_Params.GetReadyValueParams())
	{
		FastPropertyName name;
		name.index = param.m_Name;
		if (!name.IsBuiltinVector())
			continue;
		const Vector4f& v = values.GetVectorParam(name.BuiltinIndex());
		const float components[4] = { v.x, v.y, v.z, v.w };
		// A parameter narrower than four components takes the leading ones. A float uniform
		// therefore reads x, which is why the device fills all four components with scalars such
		// as the alpha reference.
		switch (param.m_ColCount)
		{
		case 1: glUniform1fv(param.m_Index, 1, components); break;
		case 2: glUniform2fv(param.m_Index, 1, components); break;
		case 3: glUniform3fv(param.m_Index, 1, components); break;
		default: glUniform4fv(param.m_Index, 1, components); break;
		}
	}
}

namespace
{
// Programs are owned through unique_ptr, shaders are bare GL names that
// ClearFixedFunctionProgramsGLES20 must delete. The single instance in Caches() outlives any one
// device, so it has to be emptied before the context its names belong to is gone.
struct FixedFunctionCaches
{
	std::map<std::vector<int64_t>, std::unique_ptr<FixedFunctionProgramGLES20>> programs;
	std::map<std::vector<int64_t>, unsigned> vertexShaders;
	std::map<std::vector<int64_t>, unsigned> fragmentShaders;
};
FixedFunctionCaches& Caches()
{
	static FixedFunctionCaches caches;
	return caches;
}

// Returns the shader stored under the key or creates one. The generator writes into the caller's
// text and returns a reference to it, so the string lives until compilation is done. The key must
// be the one made for this kind of shader and this state.
unsigned CachedShader(std::map<std::vector<int64_t>, unsigned>& cache, const std::vector<int64_t>& key, GLenum kind,
	const std::string& (*generate)(const FixedFunctionStateGLES20&, std::string&), const FixedFunctionStateGLES20& state)
{
	auto found = cache.find(key);
	if (found != cache.end())
		return found->second;
	std::string text;
	const unsigned shader = glCreateShader(kind);
	CompileGLSLShader(shader, generate(state, text));
	cache.emplace(key, shader);
	return shader;
}
}

// Looks up the whole pair first, so a known state costs one search. On a miss the stages are
// looked up apart: a state that differs from a known one in its alpha test alone reuses the vertex
// shader and builds a new fragment shader. The cache keeps ownership; the pointer is valid until
// the caches are cleared.
FixedFunctionProgramGLES20* GetFixedFunctionProgramGLES20(const FixedFunctionStateGLES20& state)
{
	FixedFunctionCaches& caches = Caches();
	const std::vector<int64_t> key = FixedFunctionProgramKey(state);
	auto found = caches.programs.find(key);
	if (found != caches.programs.end())
		return found->second.get();
	const unsigned vertex = CachedShader(caches.vertexShaders, FixedFunctionVertexKey(state), GL_VERTEX_SHADER,
		[](const FixedFunctionStateGLES20& s, std::string& text) -> const std::string& { return text = GenerateVertexShaderGLES20(s); }, state);
	const unsigned fragment = CachedShader(caches.fragmentShaders, FixedFunctionFragmentKey(state), GL_FRAGMENT_SHADER,
		[](const FixedFunctionStateGLES20& s, std::string& text) -> const std::string& { return text = GenerateFragmentShaderGLES20(s); }, state);
	auto program = std::make_unique<FixedFunctionProgramGLES20>(vertex, fragment);
	FixedFunctionProgramGLES20* result = program.get();
	caches.programs.emplace(key, std::move(program));
	return result;
}

// Programs go before the shaders they were linked from. Pointers returned earlier by
// GetFixedFunctionProgramGLES20 dangle afterwards, so callers must look their program up again.
void ClearFixedFunctionProgramsGLES20()
{
	FixedFunctionCaches& caches = Caches();
	caches.programs.clear();
	for (auto& entry : caches.vertexShaders)
		glDeleteShader(entry.second);
	for (auto& entry : caches.fragmentShaders)
		glDeleteShader(entry.second);
	caches.vertexShaders.clear();
	caches.fragmentShaders.clear();
}

size_t GetFixedFunctionProgramCountGLES20()
{
	return Caches().programs.size();
}

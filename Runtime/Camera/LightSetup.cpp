/*
 * Turns light objects into the shader constants, keywords and global texture of a draw.
 * SetupForwardBaseLights writes the spherical harmonics, up to four vertex lights and one main
 * light, while SetupForwardAddLight writes a single further light. Both finish a light through the
 * same helpers for matrix, keyword, colour and cookie. The results go into the device's shared
 * parameter block and the current keyword set, so a value that a call doesn't write keeps what an
 * earlier call left there.
 */
#include "Runtime/Camera/LightSetup.h"

#include <algorithm>

#include "External/tintscape/Library/PropertySheet.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Numerics/ColorSpace.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace
{
// Built-in vectors reached by name, looked up once.
struct LightVectorIndices
{
    int lightColor[4];
    int posX, posY, posZ, atten;
    int shA[3], shB[3], shC;

    LightVectorIndices()
    {
        const char* colors[4] = { "orvex_LightColor0", "orvex_LightColor1", "orvex_LightColor2", "orvex_LightColor3" };
        for (int i = 0; i < 4; ++i)
            lightColor[i] = Find(colors[i]);
        posX = Find("orvex_4LightPosX0");
        posY = Find("orvex_4LightPosY0");
        posZ = Find("orvex_4LightPosZ0");
        atten = Find("orvex_4LightAtten0");
        const char* a[3] = { "orvex_SHAr", "orvex_SHAg", "orvex_SHAb" };
        const char* b[3] = { "orvex_SHBr", "orvex_SHBg", "orvex_SHBb" };
        for (int i = 0; i < 3; ++i)
        {
            shA[i] = Find(a[i]);
            shB[i] = Find(b[i]);
        }
        shC = Find("orvex_SHC");
    }

    static int Find(const char* name)
    {
        // The lookup below needs the name maps, so they are built on first demand. An index starts
        // at -1 until the lookup fills it in.
        if (!AreBuiltinParamNameMapsInitialized())
            InitBuiltinParamNameMaps();
        int index = -1;
        FindBuiltinVectorParam(name, &index);
        return index;
    }
};

const LightVectorIndices& Indices()
{
    // Built on the first call rather than at program start, then shared by all later calls.
    static const LightVectorIndices indices;
    return indices;
}

BuiltinShaderParamValues& Params()
{
    return GetGfxDevice().GetBuiltinParamValues();
}

Vector4f Scaled(const ColorRGBAf& color, float factor)
{
    return Vector4f(color.r * factor, color.g * factor, color.b * factor, color.a * factor);
}

// A light shines along its local +Z, so the direction towards it is local -Z. Without a transform
// the same vector is used as a world direction.
Vector3f LightForwardTowardsLight(const Light& light)
{
    Transform* transform = light.QueryTransform();
    return transform ? transform->TransformDirection(Vector3f(0, 0, -1)) : Vector3f(0, 0, -1);
}

void SetLightMatrix(const Light& light)
{
    Matrix4x4f matrix;
    // When no matrix applies to the light, the parameter keeps its previous value.
    if (ComputeLightMatrix(light, light.GetWorldToLocalMatrix(), matrix))
        Params().GetWritableMatrixParam(kShaderMatLightMatrix) = matrix;
}
} // namespace

void SetSHConstants(const float sh[27])
{
    const LightVectorIndices& ids = Indices();
    BuiltinShaderParamValues& params = Params();
    for (int c = 0; c < 3; ++c)
    {
        // Coefficients are stored with the three channels interleaved: coefficient 3 of channel 1
        // is sh[10].
        auto L = [sh, c](int k) { return sh[k * 3 + c]; };
        // The linear terms go to x, y and z from coefficients 3, 1 and 2, in that order, and the
        // constant goes to w. Coefficient 6 appears twice: its z-squared part is in the B vector
        // below, and its constant part is subtracted here.
        params.SetVectorParam(ids.shA[c], Vector4f(-0.32573497F * L(3), -0.32573497F * L(1), 0.32573497F * L(2),
                                                   0.28209478F * L(0) - 0.07884789F * L(6)));
        params.SetVectorParam(ids.shB[c], Vector4f(0.2731371F * L(4), -0.2731371F * L(5), 0.23654369F * L(6),
                                                   -0.2731371F * L(7)));
    }
    // Coefficient 8 of the three channels sits at 24 to 26, and one vector holds it for all of
    // them.
    params.SetVectorParam(ids.shC, Vector4f(0.13656855F * sh[24], 0.13656855F * sh[25], 0.13656855F * sh[26], 1.0F));
}

void SetupVertexLights(int count, Light* const* lights)
{
    // Lights beyond the device's limit are dropped from the end of the list, so the order of the
    // array decides which ones count.
    int active = std::min(count, gGraphicsCaps.maxLights);
    for (int i = 0; i < active; ++i)
        lights[i]->SetupDeviceLight(i);
    GetGfxDevice().DisableLights(active);
}

void SetupForwardBaseLights(const ForwardLightRecord& record)
{
    SetSHConstants(record.sh);
    const LightVectorIndices& ids = Indices();
    BuiltinShaderParamValues& params = Params();
    Light* const* vertex = record.GetVertexLights();
    int vertexCount = std::min(record.vertexLightCount, 4);
    Vector4f posX, posY, posZ, atten(1, 1, 1, 1);
    for (int j = 0; j < 4; ++j)
    {
        if (j >= vertexCount)
        {
            // An unused slot gets black, so a light from an earlier object can't shine through it.
            params.SetVectorParam(ids.lightColor[j], Vector4f(0, 0, 0, 0));
            continue;
        }
        const Light& light = *vertex[j];
        float factor = 2.0F * light.GetIntensity();
        // The first vertex light gets the share that pixelFade leaves over, and otherwise the last
        // one is scaled by vertexFade. With intensity 0.5 and pixelFade 0.25, the first light's
        // factor is 1 * 0.75 = 0.75. A single light that takes the first branch skips vertexFade.
        if (j == 0 && record.pixelFade != 1.0F)
            factor *= 1.0F - record.pixelFade;
        else if (j == vertexCount - 1)
            factor *= record.vertexFade;
        params.SetVectorParam(ids.lightColor[j], Scaled(GammaToActiveColorSpace(light.GetColor()), factor));
        const Vector3f& p = light.GetWorldPosition();
        // The positions are stored by axis: each vector holds one coordinate of all four lights,
        // with the light's slot as the component.
        posX[j] = p.x;
        posY[j] = p.y;
        posZ[j] = p.z;
        // The falloff factor goes with the inverse square of the range: a range of 10 gives 0.25.
        // The range must not be zero.
        atten[j] = 25.0F / (light.GetRange() * light.GetRange());
    }
    params.SetVectorParam(ids.posX, posX);
    params.SetVectorParam(ids.posY, posY);
    params.SetVectorParam(ids.posZ, posZ);
    params.SetVectorParam(ids.atten, atten);
    if (vertexCount > 0)
        GetCurrentShaderKeywords().Enable(kKeywordVertexLightOn);
    else
        GetCurrentShaderKeywords().Disable(kKeywordVertexLightOn);

    Light* main = record.mainLight;
    if (main == nullptr)
    {
        // Only the colour is cleared when there is no main light. Position, matrix and keyword
        // stay as they were, and black cancels the light's contribution.
        params.SetVectorParam(kShaderVecLightColor0, Vector4f(0, 0, 0, 0));
        return;
    }
    // The main light is treated as directional whatever its type: w = 0 marks a direction.
    params.SetVectorParam(kShaderVecWorldSpaceLightPos0, Vector4f(LightForwardTowardsLight(*main), 0.0F));
    SetLightMatrix(*main);
    SetLightKeyword(*main);
    SetLightColorAndCookie(*main, 1.0F);
}

void SetupForwardAddLight(Light& light, float fade)
{
    // A w of 0 marks a direction towards the light and a w of 1 a world position, so one vector
    // serves both kinds.
    Vector4f position = light.GetType() == kLightDirectional ? Vector4f(LightForwardTowardsLight(light), 0.0F)
                                                              : Vector4f(light.GetWorldPosition(), 1.0F);
    Params().SetVectorParam(kShaderVecWorldSpaceLightPos0, position);
    SetLightMatrix(light);
    SetLightKeyword(light);
    SetLightColorAndCookie(light, fade);
}

bool ComputeLightMatrix(const Light& light, const Matrix4x4f& worldToLight, Matrix4x4f& out)
{
    switch (light.GetLightMatrixKind())
    {
    case 1:
    {
        // Light space is scaled so that the range becomes length 1: with a range of 10, a point 5
        // units away lands at 0.5.
        float inverseRange = 1.0F / light.GetRange();
        Matrix4x4f scale;
        scale.SetScale(Vector3f(inverseRange, inverseRange, inverseRange));
        out = scale * worldToLight;
        return true;
    }
    case 2:
    {
        // Maps the cookie's square to 0..1 and flattens z. With a size of 10, x = -5 gives 0 and x
        // = 5 gives 1. The shift must come after the scale, or it would shrink too.
        float inverseSize = 1.0F / light.GetCookieSize();
        Matrix4x4f translate, scale;
        translate.SetTranslate(Vector3f(0.5F, 0.5F, 0));
        scale.SetScale(Vector3f(inverseSize, inverseSize, 0));
        out = translate * scale * worldToLight;
        return true;
    }
    case 0:
    {
        float inverseRange = 1.0F / light.GetRange();
        Matrix4x4f scale;
        scale.SetScale(Vector3f(inverseRange, inverseRange, inverseRange));
        Matrix4x4f cone = Matrix4x4f::identity;
        // Makes w grow with depth, so dividing by w narrows the cone to -0.5..0.5. With a
        // cotangent of 1, a scaled point at x = 0.5, z = 0.5 gets w = 1 and lands on the edge at
        // 0.5.
        cone.Get(3, 2) = 2.0F / light.GetCotanHalfSpotAngle();
        cone.Get(3, 3) = 0.0F;
        out = cone * scale * worldToLight;
        return true;
    }
    default: return false;
    }
}

void SetLightColorAndCookie(const Light& light, float factor)
{
    Params().SetVectorParam(kShaderVecLightColor0, Scaled(light.GetFinalColor(), factor));
    // A light without an attenuation texture leaves the global texture as it is.
    if (Texture* texture = light.GetAttenuationTexture())
        if (Tintscape::PropertySheet* global = Tintscape::GetGlobalProperties())
        {
            static const int name = GetPropertyNameID("_LightTexture0");
            global->SetTexture(name, texture);
        }
}

void SetLightKeyword(const Light& light)
{
    ShaderKeywordSet& keywords = GetCurrentShaderKeywords();
    // Clears the whole run first so that exactly one light keyword stays on. This relies on the
    // light keywords being consecutive from kKeywordSpot to kKeywordPointCookie, and enabling must
    // come last.
    for (int keyword = kKeywordSpot; keyword <= kKeywordPointCookie; ++keyword)
        keywords.Disable(keyword);
    keywords.Enable(light.GetKeywordIndex());
}

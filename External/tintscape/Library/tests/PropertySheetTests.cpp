/*
 * Checks how property sheets store values, keep texture companion vectors in step, and resolve
 * names through the sheet, the global sheet and the device's built-in values. The first two tests
 * use sheets alone. The fallback test creates the global sheet for its own duration, and the last
 * one needs an OpenGL ES 2 context and installs a device globally. Property name IDs are looked up
 * by text each time, so the tests share names but not values.
 */
#include <gtest/gtest.h>

#include <memory>

#include "External/tintscape/Library/PropertySheet.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/tests/GfxDeviceGLFixture.h"

using namespace Tintscape;

namespace
{
int ID(const char* name) { return GetPropertyNameID(name); }

// A failed null check returns from this helper only, before the pointer is read; the calling test
// carries on.
void ExpectVector(const Vector4f& expected, const Vector4f* actual)
{
    ASSERT_NE(nullptr, actual);
    EXPECT_EQ(expected.x, actual->x);
    EXPECT_EQ(expected.y, actual->y);
    EXPECT_EQ(expected.z, actual->z);
    EXPECT_EQ(expected.w, actual->w);
}

// The global sheet for one test.
struct GlobalSheetScope
{
    // Tying the global sheet to a scope destroys it even when a failed assertion leaves the test
    // early.
    GlobalSheetScope() { CreateGlobalProperties(); }
    ~GlobalSheetScope() { DestroyGlobalProperties(); }
};
} // namespace

TEST(PropertySheet, ValuesAreStoredFoundAndCounted)
{
    PropertySheet sheet;
    sheet.SetFloat(ID("_Shininess"), 0.5f);
    sheet.SetFloat(ID("_Shininess"), 0.25f);
    // Writing component 2 first creates the vector with the others at zero, hence the (3, 0, 7, 0)
    // expected below.
    sheet.SetVectorComponent(ID("_Tint"), 2, 7);
    sheet.SetVectorComponent(ID("_Tint"), 0, 3);
    sheet.SetVectorComponent(ID("_Tint"), 4, 9); // no such component: ignored
    Matrix4x4f m;
    m.SetIdentity();
    sheet.SetMatrix(ID("_Rot"), m);
    sheet.MarkAsColor(ID("_Tint"));

    ASSERT_NE(nullptr, sheet.FindFloat(ID("_Shininess")));
    EXPECT_EQ(0.25f, *sheet.FindFloat(ID("_Shininess")));
    ExpectVector(Vector4f(3, 0, 7, 0), sheet.FindVector(ID("_Tint")));
    EXPECT_NE(nullptr, sheet.FindMatrix(ID("_Rot")));
    EXPECT_EQ(nullptr, sheet.FindFloat(ID("_Tint")));
    EXPECT_TRUE(sheet.HasProperty(ID("_Rot")));
    EXPECT_FALSE(sheet.HasProperty(ID("_Missing")));
    EXPECT_TRUE(sheet.IsColor(ID("_Tint")));
    EXPECT_FALSE(sheet.IsColor(ID("_Shininess")));
    // The stored values must add 8 + 20 + 68 + 8 = 104 bytes to the object. Setting _Shininess
    // twice has to replace its value, as a second entry would raise the total.
    EXPECT_EQ(sizeof(PropertySheet) + 8 + 20 + 68 + 8, sheet.GetMemorySize());
    EXPECT_EQ(1, sheet.GetRefCount());
}

TEST(PropertySheet, TextureCompanionsFollowScaleAndOffset)
{
    PropertySheet sheet;
    sheet.SetVector(ID("_Bump_TexelSize"), Vector4f(5, 6, 7, 8)); // an existing companion keeps its value
    PropertySheet::TexEnvEntry& entry = sheet.GetOrCreateTexEnv(ID("_Bump"));
    ASSERT_NE(nullptr, entry.texEnv);
    ExpectVector(Vector4f(1, 1, 0, 0), sheet.FindVector(ID("_Bump_ST")));
    ExpectVector(Vector4f(5, 6, 7, 8), sheet.FindVector(ID("_Bump_TexelSize")));
    EXPECT_EQ(entry.scaleOffset, sheet.FindVector(ID("_Bump_ST")));
    // Asking again must return the same entry and not build a second environment for the name.
    EXPECT_EQ(&sheet.GetOrCreateTexEnv(ID("_Bump")), &entry);
    EXPECT_EQ(entry.texEnv.get(), sheet.FindTexEnvObject(ID("_Bump")));

    sheet.SetTextureScale(ID("_Bump"), 2, 3);
    sheet.SetTextureOffset(ID("_Bump"), 0.5f, 0.25f);
    sheet.SetTextureScaleOffsetComponent(ID("_Bump"), 1, 4);
    sheet.SetTextureRotation(ID("_Bump"), 90);
    // The scale was set to (2, 3), then component 1 replaced its y by 4. Rotation has no place in
    // the companion vector, so the 90 degrees show only in the environment.
    ExpectVector(Vector4f(2, 4, 0.5f, 0.25f), sheet.FindVector(ID("_Bump_ST")));
    EXPECT_EQ(90, entry.texEnv->rotation);

    // A copy owns its environments and companions.
    PropertySheet copy(sheet);
    // Changing the copy's offset must move the copy's companion only; a pointer still aimed at the
    // source's vector would show up in the two checks that follow.
    copy.SetTextureOffset(ID("_Bump"), 1, 1);
    ExpectVector(Vector4f(2, 4, 1, 1), copy.FindVector(ID("_Bump_ST")));
    ExpectVector(Vector4f(2, 4, 0.5f, 0.25f), sheet.FindVector(ID("_Bump_ST")));
    EXPECT_NE(sheet.FindTexEnvObject(ID("_Bump")), copy.FindTexEnvObject(ID("_Bump")));
    EXPECT_EQ(2, copy.FindTexEnvObject(ID("_Bump"))->scale[0]);
    EXPECT_EQ(nullptr, copy.GetOwner());
}

TEST(PropertySheet, LookupsFallBackThroughTheGlobalSheet)
{
    GlobalSheetScope global;
    PropertySheet sheet;
    sheet.SetFloat(ID("_Local"), 1);
    sheet.SetVector(ID("_Both"), Vector4f(1, 2, 3, 4));
    GetGlobalProperties()->SetFloat(ID("_Shared"), 2);
    GetGlobalProperties()->SetVector(ID("_Both"), Vector4f(9, 9, 9, 9));

    struct Case { const PropertySheet* sheet; int name; float expected; int source; };
    // A null sheet goes straight to the global one. A name found nowhere and the ID -1 both yield
    // 0 but report different sources.
    const Case cases[] = {
        {&sheet, ID("_Local"), 1, kPropertyFromSheet},
        {&sheet, ID("_Shared"), 2, kPropertyFromGlobal},
        {nullptr, ID("_Shared"), 2, kPropertyFromGlobal},
        {&sheet, ID("_Nowhere"), 0, kPropertyNotFound},
        {&sheet, -1, 0, kPropertyNone},
    };
    for (const Case& c : cases)
    {
        // Reset for each case, so that a lookup which leaves it unwritten can't pass on the
        // previous result.
        int source = -1;
        // The result is dereferenced unchecked: a lookup must return a readable value even when
        // nothing is found.
        EXPECT_EQ(c.expected, *PropertySheet::GetFloat(c.sheet, c.name, &source)) << c.name;
        EXPECT_EQ(c.source, source) << c.name;
    }
    int source = -1;
    // Both sheets hold _Both; the local value has to win over the global nines.
    ExpectVector(Vector4f(1, 2, 3, 4), PropertySheet::GetVector(&sheet, ID("_Both"), &source));
    EXPECT_EQ(kPropertyFromSheet, source);
    const Matrix4x4f* missing = PropertySheet::GetMatrix(&sheet, ID("_NoMatrix"), &source);
    EXPECT_EQ(kPropertyNotFound, source);
    // A matrix that is found nowhere reads as identity, not as zeros.
    EXPECT_EQ(1, missing->m_Data[0]);
    EXPECT_EQ(0, missing->m_Data[1]);

    // Literals, whole-vector references and single-component references.
    GetGlobalProperties()->SetFloat(ID("_A"), 0.5f);
    VectorOrProperty partial = VectorOrProperty::Literal(1, 0, 0, 1);
    // Only the second component is a reference. _A exists just in the global sheet, so its 0.5
    // also shows that components use the fallback.
    partial.components[1] = FloatOrProperty::Property(ID("_A"));
    Vector4f evaluated = partial.Get(&sheet);
    ExpectVector(Vector4f(1, 0.5f, 0, 1), &evaluated);
    Vector4f whole = VectorOrProperty::Property(ID("_Both")).Get(&sheet);
    ExpectVector(Vector4f(1, 2, 3, 4), &whole);
    // The _Tint of the first test lived in that test's own sheet, so here the name has no value
    // and gives zeros.
    Vector4f absent = VectorOrProperty::Property(ID("_Tint")).Get(&sheet);
    ExpectVector(Vector4f(0, 0, 0, 0), &absent);
    EXPECT_EQ(3.5f, FloatOrProperty::Literal(3.5f).Get(&sheet));
}

TEST(PropertySheet, BuiltinNamesUseTheDeviceValuesOnTheES2Device)
{
    GLContextFixture gl;
    ASSERT_TRUE(gl.Create(kEAGLRenderingAPIOpenGLES2));
    {
        // The inner scope destroys the device while the GL context still exists.
        std::unique_ptr<GfxDevice> device(CreateGfxDeviceGLES20());
        ASSERT_TRUE(device != nullptr);
        SetGfxDevice(device.get());
        int builtin = -1;
        ASSERT_TRUE(FindBuiltinVectorParam("white_TexelSize", &builtin));
        device->GetBuiltinParamValues().SetVectorParam(builtin, Vector4f(4, 3, 2, 1));

        PropertySheet sheet;
        int source = -1;
        ExpectVector(Vector4f(4, 3, 2, 1), PropertySheet::GetVector(&sheet, ID("white_TexelSize"), &source));
        EXPECT_EQ(kPropertyFromBuiltin, source);
        // Reading a vector value as a float gives its first component, the 4 of (4, 3, 2, 1).
        EXPECT_EQ(4, *PropertySheet::GetFloat(&sheet, ID("white_TexelSize"), &source));

        // The companion of a texture property with a built-in companion name is the device's vector.
        PropertySheet::TexEnvEntry& entry = sheet.GetOrCreateTexEnv(ID("white"));
        EXPECT_EQ(&device->GetBuiltinParamValues().GetWritableVectorParam(builtin), entry.texelSize);
        // The sheet must hold no vector of its own under this name, as the entry points at the
        // device's.
        EXPECT_EQ(nullptr, sheet.FindVector(ID("white_TexelSize")));

        // The property-driven setters hand the evaluated values to the device.
        sheet.SetFloat(ID("_FogEnd"), 50);
        sheet.SetVector(ID("_FogColor"), Vector4f(0.25f, 0.5f, 0.75f, 1));
        // Literals and references are mixed on purpose: start 5 and density 0.1 come as they are,
        // while the end of 50 and the colour must be fetched from the sheet.
        device->EnableFogFromProperties(kFogLinear, FloatOrProperty::Literal(5), FloatOrProperty::Property(ID("_FogEnd")),
            FloatOrProperty::Literal(0.1f), VectorOrProperty::Property(ID("_FogColor")), &sheet);
        const GfxFogParams& fog = device->GetFogParams();
        EXPECT_EQ(kFogLinear, fog.mode);
        EXPECT_EQ(5, fog.start);
        EXPECT_EQ(50, fog.end);
        EXPECT_EQ(0.1f, fog.density);
        EXPECT_EQ(0.5f, fog.color[1]);
        // The global pointer is cleared before the device is deleted at the end of this scope, so
        // it never dangles.
        SetGfxDevice(nullptr);
    }
    gl.Destroy();
}

/*
 * Checks what a procedural material adds to a plain one: its default fields, the reading and
 * writing of its inputs, and the copies made for a renderer. Flags do not pass through unchanged.
 * Reading re-marks the flags of each input and copying re-marks those of the material, and two
 * tables of cases pin down which bits are cleared and set. The fixture makes the material with a
 * working shader and inputs with a set, a list and a value filled in, so that lost data shows.
 */
#include "Runtime/BaseClasses/tests/ObjectModelTestSupport.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/FileCache.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Shaders/ProceduralMaterial.h"
#include "Runtime/Shaders/tests/ShaderTestFixture.h"

namespace
{
class ProceduralMaterialTest : public ShaderAssetTest
{
protected:
    ProceduralMaterial* Make()
    {
        ProceduralMaterial* material = Track(NewTestObject<ProceduralMaterial>());
        material->SetShader(MakeShader(kSolidShaderText));
        return material;
    }
    static SubstanceInput Input(const char* name, unsigned flags)
    {
        SubstanceInput input;
        input.name = name;
        input.group = "g";
        input.flags = flags;
        input.step = 0.5f;
        input.alteredTexturesUID = { 7, 9 };
        input.enumValues = { { 1, "one" }, { 2, "two" } };
        // Setting the third component alone shows a read that drops or mixes up components.
        input.value.scalar[2] = 0.25f;
        return input;
    }
};
}

TEST_F(ProceduralMaterialTest, StartsWithItsDefaults)
{
    ProceduralMaterial* material = Make();
    EXPECT_EQ(185, material->GetClassID());
    EXPECT_EQ(9, material->m_Width);
    EXPECT_EQ(9, material->m_Height);
    EXPECT_EQ(42, material->m_AnimationUpdateRate);
    EXPECT_EQ(0u, material->m_Flags);
    const SubstanceInput grown;
    EXPECT_EQ(1, grown.type);
    EXPECT_EQ(8u, grown.flags);
    // The limits start at the largest finite float on either side, so a new input is in effect
    // unbounded.
    EXPECT_EQ(-3.4028235e38f, grown.minimum);
    EXPECT_EQ(3.4028235e38f, grown.maximum);
}

TEST_F(ProceduralMaterialTest, ReadsItsFieldsAndReMarksEveryInput)
{
    ProceduralMaterial* source = Make();
    source->m_Width = 256;
    source->m_Height = 128;
    source->m_Flags = 5;
    source->m_AnimationUpdateRate = 10;
    struct Case
    {
        unsigned written, read;
    };
    // Reading clears bit 0x04 and sets bit 0x08: 0xFF loses 0x04 and becomes 0xFB, while 0x10
    // gains 0x08 and becomes 0x18.
    const Case cases[] = { { 0x04, 0x08 }, { 0xFF, 0xFB }, { 0x00, 0x08 }, { 0x10, 0x18 } };
    for (const Case& c : cases)
        source->m_Inputs.push_back(Input("in", c.written));
    const std::vector<uint8_t> bytes = WriteObjectBytes(*source);

    ProceduralMaterial* read = Make();
    EXPECT_EQ(bytes.size(), ReadObjectBytes(*read, bytes));
    EXPECT_EQ(256, read->m_Width);
    EXPECT_EQ(128, read->m_Height);
    EXPECT_EQ(5u, read->m_Flags);
    EXPECT_EQ(10, read->m_AnimationUpdateRate);
    ASSERT_EQ(4u, read->m_Inputs.size());
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(cases[i].read, read->m_Inputs[i].flags) << "written " << cases[i].written;
    const SubstanceInput& input = read->m_Inputs[0];
    EXPECT_EQ("in", input.name);
    EXPECT_EQ("g", input.group);
    EXPECT_EQ(0.5f, input.step);
    EXPECT_EQ(0.25f, input.value.scalar[2]);
    EXPECT_EQ((std::set<unsigned>{ 7, 9 }), input.alteredTexturesUID);
    ASSERT_EQ(2u, input.enumValues.size());
    EXPECT_EQ("two", input.enumValues[1].text);
}

TEST_F(ProceduralMaterialTest, ASetReadFromRepeatedValuesKeepsEachOnce)
{
    // One input whose set is written by hand as the values 3, 1, 3.
    SubstanceInput input = Input("s", 0);
    // With the set and the list empty, the bytes end in two counts of four bytes each, which tells
    // the test where to patch.
    input.alteredTexturesUID.clear();
    input.enumValues.clear();
    std::vector<uint8_t> bytes;
    {
        // The inner block finishes the writer before the size of bytes is used.
        MemoryCacheWriter writer(bytes);
        BinaryWriteTransfer transfer(writer, 0);
        transfer.Transfer(input, "value");
        transfer.CompleteWriting();
    }
    // The set's count and values sit right before the empty enumeration list.
    const size_t setAt = bytes.size() - 4 - 4;
    std::vector<uint8_t> patched(bytes.begin(), bytes.begin() + setAt);
    // The first 3 is the count and 3, 1, 3 are the values. Each word is appended as its four bytes
    // in memory.
    for (uint32_t word : { 3u, 3u, 1u, 3u })
        patched.insert(patched.end(), (const uint8_t*)&word, (const uint8_t*)&word + 4);
    // The last four bytes, the empty list's count, go back behind the new set.
    patched.insert(patched.end(), bytes.end() - 4, bytes.end());
    SubstanceInput read;
    MemoryCacheReader reader(patched);
    BinaryReadTransfer transfer(reader, 0, patched.size(), 0);
    transfer.Transfer(read, "value");
    // The repeated 3 must still be consumed, or whatever follows the set would be read from the
    // wrong place.
    EXPECT_EQ(patched.size(), transfer.EndReading());
    EXPECT_EQ((std::set<unsigned>{ 1, 3 }), read.alteredTexturesUID);
}

TEST_F(ProceduralMaterialTest, RendererCopiesKeepThePackageAndReMarkTheFlags)
{
    struct Case
    {
        unsigned flags, copied;
    };
    // Copying clears the bits 0x22 and sets 0x88: 0xFF becomes 0xDD, and both 0x00 and 0x22 become
    // 0x88.
    for (const Case& c : { Case{ 0xFF, 0xDD }, Case{ 0x00, 0x88 }, Case{ 0x22, 0x88 } })
    {
        ProceduralMaterial* source = Make();
        source->m_Flags = c.flags;
        source->m_Width = 64;
        // Different from the default of 42, so the 42 found in the copy shows that the rate starts
        // afresh.
        source->m_AnimationUpdateRate = 10;
        // No package is loaded; the reference is only compared by its number.
        source->m_SubstancePackage.SetInstanceID(1234);
        source->m_Inputs = { Input("a", 3) };
        Texture2D* renderer = Track(NewTestObject<Texture2D>());   // any object stands for the renderer
        Material* instance = Material::GetInstantiatedMaterial(source, renderer, true);
        ASSERT_NE(nullptr, instance);
        Track(instance);
        ASSERT_NE(source, instance);
        ASSERT_EQ(185, instance->GetClassID());
        // The class ID check above makes this cast valid.
        ProceduralMaterial* copy = static_cast<ProceduralMaterial*>(instance);
        EXPECT_EQ(c.copied, copy->m_Flags) << "from " << c.flags;
        EXPECT_EQ(64, copy->m_Width);
        EXPECT_EQ(42, copy->m_AnimationUpdateRate) << "the rate is not copied";
        EXPECT_EQ(1234, copy->m_SubstancePackage.GetInstanceID());
        ASSERT_EQ(1u, copy->m_Inputs.size());
        EXPECT_EQ((std::set<unsigned>{ 7, 9 }), copy->m_Inputs[0].alteredTexturesUID);
        EXPECT_EQ(source->GetShader(), copy->GetShader()) << "completed as any material copy";
        EXPECT_NE(0, copy->GetInstanceID());
    }
}

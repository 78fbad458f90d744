/*
 * Puts movies and textures into the resource table, then has the managed SourceCases look them up
 * by path, by entry and through an asset bundle. The fixture class builds the table before each
 * test and empties it afterwards, so the tests don't depend on each other's resources. Native
 * objects reach the cases as wrappers in an argument array, whose order has to match the
 * parameters of the managed method. Where a look-up is meant to fail, the captured log is checked
 * as well as the returned string.
 */
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Mono/TextAsset.h"
#include "managed/swf-player/tests/SwfTestEnvironment.h"

namespace
{
template<class T>
T* Make(const std::string& name)
{
    // The cast holds because the object is produced from T's own class ID.
    T* object = static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    object->SetName(name.c_str());
    return object;
}

std::string FixtureMovie(int version)
{
    // Binary mode keeps the movie's bytes as they are on disk. Version 7 reads v7/full.bytes under
    // the movie folder; a file that can't be opened gives an empty string and no failure here.
    std::ifstream in(std::string(ORVEX_SWF_MOVIES) + "/v" + std::to_string(version) + "/full.bytes", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

TextAsset* MovieText(const std::string& name, int version)
{
    TextAsset* text = Make<TextAsset>(name);
    text->AssignScriptText(FixtureMovie(version));
    return text;
}

Texture2D* MakeTexture(const std::string& name, int width, int height)
{
    Texture2D* texture = Make<Texture2D>(name);
    // An ASSERT can't be used in a function that returns a value, so a failed set-up is recorded
    // and the texture is still returned.
    EXPECT_TRUE(texture->InitTexture(width, height, kTexFormatRGBA32, 0, 1));
    return texture;
}

// Movies and textures in the resource table, at the paths the movie source builds.
class SwfMovieSourceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ClearCaptured();
        m_Atlas = MakeTexture("atlas", 8, 4);
        m_Loose = MakeTexture("loose", 2, 2);
        AddSwfResource("walker/walker", MovieText("walker", 7));
        // The variant is filled from the version 6 file and the plain name from version 7, so the
        // two entries hold different files.
        AddSwfResource("walker@hd/walker@hd", MovieText("walker hd", 6));
        AddSwfResource("plain/plain", MovieText("plain", 7));
        AddSwfResource("walker/walker_atlas", m_Atlas);
        AddSwfResource("loose/texture", m_Loose);
    }

    // The list has to name the same paths as SetUp, or an entry stays in the table for later
    // tests.
    void TearDown() override
    {
        for (const char* path : { "walker/walker", "walker@hd/walker@hd", "plain/plain", "walker/walker_atlas", "loose/texture" })
            RemoveSwfResource(path);
    }

    Texture2D* m_Atlas = nullptr;
    Texture2D* m_Loose = nullptr;
};
}

TEST_F(SwfMovieSourceTest, PathsAndReferences)
{
    EXPECT_EQ("", RunSwfCase("SourceCases", "PathsAndReferences"));
}

TEST_F(SwfMovieSourceTest, ResourcesAndVariantsAreReadOncePerName)
{
    void* arguments[] = { SwfWrapper(m_Atlas) };
    EXPECT_EQ("", RunSwfCase("SourceCases", "ResourcesAndVariants", arguments));
    EXPECT_TRUE(CapturedLogContains("Movie 'absent' not found at 'absent/absent'"));
}

TEST_F(SwfMovieSourceTest, ANameAskedAgainFindsWhatTheCacheHoldsNow)
{
    EXPECT_EQ("", RunSwfCase("SourceCases", "CacheChangesAfterALookUp"));
}

TEST_F(SwfMovieSourceTest, EntriesAndBundles)
{
    Texture2D* entryTexture = MakeTexture("entry", 4, 4);
    Texture2D* bundleTexture = MakeTexture("bundled atlas", 4, 4);
    AssetBundle* bundle = Make<AssetBundle>("bundle");
    AssetInfo movie;
    movie.asset = PPtr<Object>::FromInstanceID(MovieText("bundled", 5)->GetInstanceID());
    AssetInfo texture;
    texture.asset = PPtr<Object>::FromInstanceID(bundleTexture->GetInstanceID());
    // Bundle entries are keyed by bare name, without the folder part that resource paths such as
    // "walker/walker_atlas" have.
    bundle->m_Container = { { "bundled", movie }, { "bundled_atlas", texture } };
    void* arguments[] = { SwfWrapper(MovieText("entry", 4)), SwfWrapper(entryTexture), SwfWrapper(bundle), SwfWrapper(bundleTexture) };
    EXPECT_EQ("", RunSwfCase("SourceCases", "EntriesAndBundles", arguments));
}

TEST_F(SwfMovieSourceTest, OneMaterialPerKeyCreateReplacesAndPixelsToUnits)
{
    Texture2D* other = MakeTexture("other", 2, 2);
    void* arguments[] = { SwfWrapper(m_Atlas), SwfWrapper(other) };
    EXPECT_EQ("", RunSwfCase("SourceCases", "MaterialCacheRules", arguments));
    EXPECT_TRUE(CapturedLogContains("Movie material has no texture to measure"));
}

TEST_F(SwfMovieSourceTest, ReleaseAllKeepsTheTexturesThatShownMoviesDraw)
{
    void* arguments[] = { SwfWrapper(m_Atlas), SwfWrapper(m_Loose) };
    EXPECT_EQ("", RunSwfCase("SourceCases", "ReleaseKeepsWhatIsShown", arguments));
}

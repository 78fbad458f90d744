/*
 * Runs script fixtures that build and play a tree of particle systems, then reads the native
 * systems back to see which are playing or emitting. The one case works on a single tree from
 * start to end, so each step depends on the state the previous step left. The playing flags are
 * cleared before each Play call, so the names read afterwards come from that call alone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/ExportGenerated/iPhonePlayer-armv7/tests/BindingTestEnvironment.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystem.h"

namespace
{
class ParticleBindingTest : public testing::Test
{
protected:
    void SetUp() override { ClearCaptured(); }

    static std::vector<ParticleSystem*> Systems()
    {
        std::vector<Object*> objects;
        Object::FindObjectsOfType(ClassID(ParticleSystem), &objects);
        std::vector<ParticleSystem*> systems;
        for (Object* object : objects)
            systems.push_back(static_cast<ParticleSystem*>(object));
        return systems;
    }

    // Stops every system that played on being added, so that only the script's Play shows.
    static void StopAll()
    {
        for (ParticleSystem* system : Systems())
            system->GetState().playing = false;
    }

    static std::string Playing()
    {
        std::vector<std::string> names;
        for (ParticleSystem* system : Systems())
            if (system->IsPlaying())
                names.push_back(system->GetGameObject().GetName());
        // Sorting makes the joined text independent of the order in which the systems were found,
        // so it can be compared with one literal.
        std::sort(names.begin(), names.end());
        std::string joined;
        for (const std::string& name : names)
            joined += name + ";";
        return joined;
    }
};
}

TEST_F(ParticleBindingTest, PlayWalksChildSystemsAndStopsAtChildrenWithout)
{
    ASSERT_EQ("", CallFixtureForString("ParticleCases", "BuildTree"));
    StopAll();
    ASSERT_EQ("", CallFixtureForString("ParticleCases", "PlayWithChildren"));
    EXPECT_EQ(Playing(), "PS Child;PS Grandchild;PS Root;") << "the system under a child without one stays idle";

    StopAll();
    ASSERT_EQ("", CallFixtureForString("ParticleCases", "PlayAlone"));
    EXPECT_EQ(Playing(), "PS Root;");

    ASSERT_EQ("", CallFixtureForString("ParticleCases", "DisableEmission"));
    // DisableEmission must reach PS Root alone: every other system, playing or idle, still has its
    // emission module enabled.
    for (ParticleSystem* system : Systems())
        EXPECT_EQ(system->GetEmissionModule().enabled, system->GetGameObject().GetName() != std::string("PS Root"));

    EXPECT_EQ("", CallFixtureForString("ParticleCases", "DestroyedSystem"));
}

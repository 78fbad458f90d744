/*
 * Checks how the table of manager slots is filled, first by the lookup that only reports trouble,
 * then by a level load that fills the gaps. Tests make managers through New, run one of the two
 * functions, then read the slots and the reported text. Managers are process-wide, so the fixture
 * destroys them after each test; one left behind would count as a duplicate in the next.
 */
#include "Runtime/Misc/SaveAndLoadHelper.h"

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/tests/ObjectModelTestSupport.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/PlayerClassList.h"
#include "Runtime/Mono/MonoManager.h"

// This program's registry is the player's list.
void RegisterTestClassCallbacks()
{
    RegisterAllClassesList();
}

namespace
{
// The registry of the player's own list, as the engine builds it.
void EnsurePlayerClasses()
{
    // Class registration is process-wide, so a second SetUp returns here.
    static bool done = false;
    if (done)
        return;
    done = true;
    if (!Object::IsClassRegistered(ClassID(GameObject)))
    {
        RegisterAllClassesList();
        Object::InitializeAllClasses();
    }
    GetMessageHandler().InitializeMessageIdentifiers();
    InitializeManagerClassIDsGlobal();
}

class ManagerTableTest : public ::testing::Test
{
protected:
    void SetUp() override { EnsurePlayerClasses(); }
    void TearDown() override
    {
        std::vector<Object*> managers;
        // The list is complete before the first object is destroyed, so the search never runs over
        // a changing set.
        Object::FindObjectsOfType(ClassID(GameManager), &managers);
        for (Object* manager : managers)
            DestroyOneObject(manager);
    }
    template<class T>
    T* New()
    {
        return static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    }
};

TEST_F(ManagerTableTest, GlobalSlotsReportMissingAndDuplicatedManagers)
{
    TimeManager* first = New<TimeManager>();
    New<TimeManager>();
    MonoManager* mono = New<MonoManager>();
    // Two TimeManagers and one MonoManager exist now, so the text must call the first duplicated
    // and not mention the second.
    std::string problems = FindAndSetGlobalManagers();
    EXPECT_NE(std::string::npos, problems.find(" Too many instances of TimeManager")) << problems;
    EXPECT_NE(std::string::npos, problems.find(" Missing InputManager")) << problems;
    EXPECT_EQ(std::string::npos, problems.find("MonoManager")) << problems;
    EXPECT_NE(std::string::npos, problems.find(" Missing RenderManager")) << problems;
    // A slot whose class this build lacks is not reported missing.
    for (int slot = 0; slot < ManagerContext::kGlobalManagerCount; ++slot)
        if (GetManagerTable().m_ManagerClassIDs[slot] == -1)
            EXPECT_EQ(std::string::npos, problems.find(GetManagerClassName(slot))) << GetManagerClassName(slot);
    // A duplicated class leaves its slot null; neither instance is picked.
    EXPECT_EQ(nullptr, GetManagerByIndex(ManagerContext::kTimeManager));
    EXPECT_EQ(mono, GetManagerByIndex(ManagerContext::kMonoManager));
    (void)first;
}

TEST_F(ManagerTableTest, AfterALevelLoadEverySlotIsFilled)
{
    LogCapture log;
    // Present already: the Mono manager would load assemblies when made anew.
    MonoManager* mono = New<MonoManager>();
    TimeManager* first = New<TimeManager>();
    TimeManager* second = New<TimeManager>();
    // The id 123456 stands for no object and accounts for the one "manager == NULL" error. The
    // second TimeManager is not listed, yet it still counts as a duplicate.
    CollectLevelGameManagers({ first->GetInstanceID(), 123456 });

    for (const char* message : { "manager == NULL", "Multiple managers are loaded of type: TimeManager" })
    {
        EXPECT_EQ(1, log.Count(message)) << message;
        LogCapture::Entry entry = log.Find(message);
        EXPECT_EQ(kError, entry.mode) << message;
        EXPECT_EQ("Runtime/Misc/SaveAndLoadHelper", entry.file) << message;
    }
    Object* time = GetManagerByIndex(ManagerContext::kTimeManager);
    // Either duplicate may win here, unlike in the global lookup, which leaves the slot null.
    EXPECT_TRUE(time == first || time == second);
    EXPECT_EQ(mono, GetManagerByIndex(ManagerContext::kMonoManager));
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
    {
        // Class ID -1 marks a slot without a class in this build, which must stay null.
        bool built = GetManagerTable().m_ManagerClassIDs[slot] != -1;
        EXPECT_EQ(built, GetManagerByIndex(slot) != nullptr) << GetManagerClassName(slot);
    }
    Object* input = GetManagerByIndex(ManagerContext::kInputManager);
    // This test made no InputManager, so the load must have created and named it.
    ASSERT_NE(nullptr, input);
    EXPECT_STREQ("InputManager", input->GetName());
}
}

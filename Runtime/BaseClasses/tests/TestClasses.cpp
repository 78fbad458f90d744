/*
 * Defines the static counters and class implementations of the test classes, and registers the
 * callbacks that EnsureObjectModelInitialized asks for. The counters are not reset here. Tests of
 * one program share them, so a test has to compare differences or clear them first.
 */
#include "Runtime/BaseClasses/tests/TestClasses.h"

#include "Runtime/BaseClasses/NotificationManager.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/tests/ObjectModelTestSupport.h"

int TestBase::destroyedCount = 0;
std::vector<const Object*> TestBase::destroyed;
int TestWithInit::initializeCount = 0;
int TestWithInit::cleanupCount = 0;

IMPLEMENT_CLASS(TestBase)
IMPLEMENT_CLASS(TestDerived)
IMPLEMENT_CLASS(TestAbstract)
IMPLEMENT_CLASS(TestGlobalManager)
IMPLEMENT_CLASS(TestLevelManager)
IMPLEMENT_CLASS(TestNamed)
IMPLEMENT_CLASS(TestLateBase)
IMPLEMENT_CLASS(TestLateDerived)
IMPLEMENT_CLASS(TestWithInit)

void RegisterTestClassCallbacks()
{
    // Derived before base on purpose: registration runs by class ID and pulls bases in first.
    RegisterClass<TestDerived>();
    RegisterClass<TestBase>();
    RegisterClass<EditorExtension>();
    RegisterClass<NamedObject>();
    RegisterClass<GameManager>();
    RegisterClass<LevelGameManager>();
    RegisterClass<TestAbstract>();
    RegisterClass<TestGlobalManager>();
    RegisterClass<TestLevelManager>();
    RegisterClass<TestNamed>();
    RegisterClass<TestLateDerived>();
    // This test class has static InitializeClass and CleanupClass functions, so it registers
    // through the variant that takes callbacks.
    RegisterClassWithCallbacks<TestWithInit>();
    RegisterClass<TagManager>();
    RegisterClass<NotificationManager>();
}

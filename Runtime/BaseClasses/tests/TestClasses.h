/*
 * Supplies small classes that give the registry and object tests something to create, derive and
 * destroy. Most add nothing to their base but a class ID and the constructor. TestBase records
 * destruction and can take another object down with it, while TestWithInit counts its class-level
 * setup and teardown. These records are static, so they outlive the objects and are shared by all
 * tests of a program.
 */
#pragma once
// Small engine classes for the object-model tests (IDs 200 and up stay below the player's bound).

#include <string>
#include <vector>

#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"

enum
{
    ClassID_TestBase = 200,
    ClassID_TestDerived = 201,
    ClassID_TestAbstract = 202,
    ClassID_TestGlobalManager = 203,
    ClassID_TestLevelManager = 204,
    ClassID_TestNamed = 205,
    // The derived class has the lower ID, so a walk in ID order meets 206 before its base 207 and
    // has to bring the base in early.
    ClassID_TestLateDerived = 206,
    ClassID_TestLateBase = 207,
    ClassID_TestWithInit = 208,
};

class TestBase : public EditorExtension
{
    REGISTER_DERIVED_CLASS(TestBase, EditorExtension)
public:
    TestBase(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    ~TestBase() override
    {
        ++destroyedCount;
        // Recorded before the linked object goes: if A names B in destroyAlong and both are test
        // objects, the list reads A, then B. The pointers are dead afterwards and serve only for
        // comparing addresses.
        destroyed.push_back(this);
        // The ID is looked up at this moment, so an object that has already gone is skipped.
        if (Object* along = Object::IDToPointer(destroyAlong))
            DeleteObjectInternal(along);
    }
    // The instance ID of an object that this one's destruction deletes with it.
    int destroyAlong = 0;
    static int destroyedCount;
    // Every destroyed test object, in the order they went.
    static std::vector<const Object*> destroyed;
};

class TestDerived : public TestBase
{
    REGISTER_DERIVED_CLASS(TestDerived, TestBase)
public:
    TestDerived(MemLabelId label, ObjectCreationMode mode) : TestBase(label, mode) {}
};

class TestAbstract : public EditorExtension
{
    REGISTER_DERIVED_ABSTRACT_CLASS(TestAbstract, EditorExtension)
public:
    TestAbstract(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
};

class TestGlobalManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(TestGlobalManager, GlobalGameManager)
public:
    TestGlobalManager(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
};

class TestLevelManager : public LevelGameManager
{
    REGISTER_DERIVED_CLASS(TestLevelManager, LevelGameManager)
public:
    TestLevelManager(MemLabelId label, ObjectCreationMode mode) : LevelGameManager(label, mode) {}
};

class TestNamed : public NamedObject
{
    REGISTER_DERIVED_CLASS(TestNamed, NamedObject)
public:
    TestNamed(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
};

// Only the derived class's callbacks are registered; its base must come along.
class TestLateBase : public EditorExtension
{
    REGISTER_DERIVED_CLASS(TestLateBase, EditorExtension)
public:
    TestLateBase(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
};

class TestLateDerived : public TestLateBase
{
    REGISTER_DERIVED_CLASS(TestLateDerived, TestLateBase)
public:
    TestLateDerived(MemLabelId label, ObjectCreationMode mode) : TestLateBase(label, mode) {}
};

class TestWithInit : public EditorExtension
{
    REGISTER_DERIVED_CLASS(TestWithInit, EditorExtension)
public:
    TestWithInit(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    static void InitializeClass() { ++initializeCount; }
    static void CleanupClass() { ++cleanupCount; }
    static int initializeCount;
    static int cleanupCount;
};

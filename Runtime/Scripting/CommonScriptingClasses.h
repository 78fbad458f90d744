/*
 * Lays out the cached Mono class and method pointers as one flat block of pointer-sized rows, so a
 * row can be reached by field name or by its word index. The trailing numbers mark every tenth
 * index, counted from zero. Class and method rows are interleaved in groups, so code that goes by
 * index has to know which kind of pointer a row holds. Callers get the table read-only through the
 * accessor at the end and must check it for null.
 */
#pragma once
// The managed classes and methods that the engine looks up once by name after the
// script assemblies have loaded. The row order is fixed: other code indexes it.

#include "Runtime/Mono/MonoIncludes.h"

struct CoreManagedClassTable
{
    MonoClass* monoBehaviour;                 // 0
    MonoClass* component;
    MonoClass* scriptableObject;
    MonoClass* vector2;
    MonoClass* vector3;
    MonoClass* vector4;
    MonoClass* rect;
    MonoClass* quaternion;
    MonoClass* matrix4x4;
    MonoClass* bounds;
    MonoClass* resolution;                    // 10
    MonoClass* particle;
    MonoClass* color;
    MonoClass* color32;
    MonoClass* raycastHit;
    MonoClass* animationState;
    MonoClass* collider;
    MonoClass* camera;
    MonoClass* renderTexture;
    MonoClass* layerMask;
    MonoClass* serializeField;                // 20
    MonoClass* enumClass;
    MonoClass* iEnumerator;
    MonoClass* uInt16;
    MonoClass* uInt32;
    MonoClass* int16;
    MonoClass* int32;
    MonoClass* byteClass;
    MonoClass* string;
    MonoClass* floatSingle;
    MonoClass* floatDouble;                   // 30
    MonoClass* waitForSeconds;
    MonoClass* waitForFixedUpdate;
    MonoClass* waitForEndOfFrame;
    MonoClass* assetBundleCreateRequest;
    MonoClass* www;
    // Holds index 36 so that mesh stays at 37; removing it would shift every later row by one.
    void* unused36;
    MonoClass* mesh;
    MonoClass* coroutine;
    MonoClass* collision;
    MonoClass* contactPoint;                  // 40
    MonoClass* controllerColliderHit;
    MonoClass* event;
    MonoClass* engineObject;
    MonoClass* hideInInspector;
    MonoClass* serializePrivateVariables;
    MonoClass* rpc;
    MonoClass* hostData;
    MonoClass* bitStream;
    MonoClass* networkPlayer;
    MonoClass* networkViewID;                 // 50
    MonoClass* networkMessageInfo;
    MonoClass* guiStyle;
    MonoClass* animationCurve;
    MonoClass* keyframe;
    MonoClass* boneWeight;
    // Rows 56 to 65 hold methods, not classes; a row read by index must be cast to match.
    MonoMethod* invokeMember;
    MonoMethod* invokeStatic;
    MonoMethod* getRequiredComponents;
    MonoMethod* checkIsEditorScript;
    MonoMethod* extractStackTrace;            // 60
    MonoMethod* extractStringFromExceptionInternal;
    MonoMethod* postprocessStacktrace;
    MonoMethod* callLogCallback;
    MonoMethod* cullAllTerrains;
    MonoMethod* cullAllTerrainsShadowCaster;
    // Classes again, from row 66 to row 78.
    MonoClass* detailPrototype;
    MonoClass* treePrototype;
    MonoClass* treeInstance;
    MonoClass* splatPrototype;
    MonoClass* animationEvent;                // 70
    MonoClass* assetBundleRequest;
    MonoClass* asyncOperation;
    MonoClass* cacheIndex;
    MonoClass* cachedFile;
    MonoClass* idList;
    MonoClass* eventForGUI;
    MonoClass* imageEffectOpaque;
    MonoClass* imageEffectTransformsToLDR;
    // The second run of methods covers rows 79 to 88; the rows after it are classes up to the last
    // one, 94.
    MonoMethod* setBeginGUIArguments;
    MonoMethod* beginGUI;                     // 80
    MonoMethod* endGUI;
    MonoMethod* beginTabControlSearch;
    MonoMethod* endTabControlSearch;
    MonoMethod* getKeyboardControl;
    MonoMethod* setKeyboardControl;
    MonoMethod* beginWindows;
    MonoMethod* endWindows;
    MonoMethod* clearCachedLayouts;
    MonoClass* floatArray;
    MonoClass* gameCenterPlatform;            // 90
    MonoClass* gcScoreData;
    MonoClass* gcAchievementData;
    MonoClass* gcAchievementDescriptionData;
    MonoClass* gcUserProfileData;
};

// Indices run from 0 to 94, hence 95 rows; this count has to change together with the struct.
enum { kCoreManagedClassTableRows = 95 };
// Catches an added or dropped row, or padding, at compile time. It checks size only: two swapped
// rows still pass, and code that indexes the table would then read the wrong entry.
static_assert(sizeof(CoreManagedClassTable) == kCoreManagedClassTableRows * sizeof(void*),
              "one word per row");

// The Mono manager's table, or null while there is no Mono manager.
const CoreManagedClassTable* GetCoreManagedClasses();

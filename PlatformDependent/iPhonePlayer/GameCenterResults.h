#pragma once
// Results of the game service on their way to the managed GameCenterPlatform:
// queued from any thread, delivered on the main thread one per player loop, in
// the order they were queued.

#include <cstddef>

enum { kGameCenterNoArgument = -1000 };

// The name is a static text naming a static method of the managed class.
void QueueGameCenterResult(const char* callbackName, int value = kGameCenterNoArgument);

// Calls the named static method with the value (none for kGameCenterNoArgument).
typedef void (*GameCenterCallbackInvoker)(const char* callbackName, int value);
// Null restores the call into the managed GameCenterPlatform.
void SetGameCenterCallbackInvoker(GameCenterCallbackInvoker invoker);

// Delivers the front result, when there is one.
void DeliverGameCenterCallbacks();
size_t GetQueuedGameCenterResultCount();
void ClearGameCenterResults();

// Makes the player loop deliver the results.
void InstallGameCenterDelivery();

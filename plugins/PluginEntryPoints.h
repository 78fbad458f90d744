#pragma once
// The game's native entry points, called from managed code by platform invoke. Strings
// arrive as NUL-terminated UTF-8 (null is passed on as no value), bools as 0 or 1.

#include <functional>
#include <string>

#include "Runtime/Misc/PlayerRegistration.h"

extern "C"
{
void setRefresh_(int refreshTime, const char* refreshURL);
void requestMiltovar_(const char* siteID, const char* siteKey);
void requestMiltovarWithMode_(const char* siteID, const char* siteKey, int mode);
void requestMiltovarWithModeAndIdentifier_(const char* siteID, const char* siteKey, int mode, const char* identifier);
void actionComplete_(const char* action);
void childActionComplete_(const char* action);
void childActionCompleteAndParent_(const char* action, const char* parent);
void targetComplete_(const char* target);
void targetCancel_(const char* target);
void logEvent_(const char* event);
void setTestMode_(int on);
void setDevelopmentMode_(int on);
void setVerboseMode_(int on);
void startSession_();
void stopSession_();
void logEventWithParameters_(const char* event, const char** pairs);
void openWebView_(const char* listID, const char* user);

void OstrevanicPlugin_startSession(const char* accountID);
void OstrevanicPlugin_stopSession();
void OstrevanicPlugin_trackPageView(const char* page, int dispatchNow);
void OstrevanicPlugin_dispatch();
}

// The host's own entry point beside them (not among the shell's registered ones): a file of the
// bundle read only when it is a regular file, without blocking on anything else. The count of
// bytes read, at most capacity; kNoRegularFile when nothing is at the path; kRegularFileRefused
// with why, as the rest of a sentence after the file's name, in problem (cut to its capacity).
enum { kNoRegularFile = -1, kRegularFileRefused = -2 };
extern "C" int readRegularFile_(const char* path, unsigned char* buffer, int capacity, char* problem, int problemCapacity);

// The platform log the analytics entry points report failures to (standard error unless a
// test replaces it).
void SetPluginLogSink(std::function<void(const std::string&)> sink);

// The entry points by name, in the shell's registration order, for RegisterManagedModules.
extern const NativeEntryPoint kGameNativeEntryPoints[];
extern const int kGameNativeEntryPointCount;

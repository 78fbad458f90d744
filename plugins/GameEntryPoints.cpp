/*
 * Lists the plugin functions as pairs of a name and an address, so that they can be registered by
 * name at run time. The casts drop the parameter types, so nothing here checks that a caller uses
 * the right signature, and a name is a plain string that must be kept equal to its function by
 * hand. A new entry needs its declaration in the included header and a row in the table.
 */
#include "plugins/PluginEntryPoints.h"

#include <iterator>

// The shell registers these before the application loop, in this order.
const NativeEntryPoint kGameNativeEntryPoints[] = {
    { "setRefresh_", reinterpret_cast<const void*>(&setRefresh_) },
    { "requestMiltovar_", reinterpret_cast<const void*>(&requestMiltovar_) },
    { "requestMiltovarWithMode_", reinterpret_cast<const void*>(&requestMiltovarWithMode_) },
    { "requestMiltovarWithModeAndIdentifier_", reinterpret_cast<const void*>(&requestMiltovarWithModeAndIdentifier_) },
    { "actionComplete_", reinterpret_cast<const void*>(&actionComplete_) },
    { "childActionComplete_", reinterpret_cast<const void*>(&childActionComplete_) },
    { "childActionCompleteAndParent_", reinterpret_cast<const void*>(&childActionCompleteAndParent_) },
    { "targetComplete_", reinterpret_cast<const void*>(&targetComplete_) },
    { "targetCancel_", reinterpret_cast<const void*>(&targetCancel_) },
    { "logEvent_", reinterpret_cast<const void*>(&logEvent_) },
    { "setTestMode_", reinterpret_cast<const void*>(&setTestMode_) },
    { "setDevelopmentMode_", reinterpret_cast<const void*>(&setDevelopmentMode_) },
    { "setVerboseMode_", reinterpret_cast<const void*>(&setVerboseMode_) },
    { "startSession_", reinterpret_cast<const void*>(&startSession_) },
    { "stopSession_", reinterpret_cast<const void*>(&stopSession_) },
    { "logEventWithParameters_", reinterpret_cast<const void*>(&logEventWithParameters_) },
    { "openWebView_", reinterpret_cast<const void*>(&openWebView_) },
    { "OstrevanicPlugin_startSession", reinterpret_cast<const void*>(&OstrevanicPlugin_startSession) },
    { "OstrevanicPlugin_stopSession", reinterpret_cast<const void*>(&OstrevanicPlugin_stopSession) },
    { "OstrevanicPlugin_trackPageView", reinterpret_cast<const void*>(&OstrevanicPlugin_trackPageView) },
    { "OstrevanicPlugin_dispatch", reinterpret_cast<const void*>(&OstrevanicPlugin_dispatch) },
};

// Counted from the array at compile time, 21 at present, so it follows when rows are added or
// removed. It is computed here because std::size needs the complete array type.
const int kGameNativeEntryPointCount = static_cast<int>(std::size(kGameNativeEntryPoints));

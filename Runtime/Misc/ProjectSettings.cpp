/*
 * Holds the project's player configuration: its defaults, its serialized layout and the queries
 * made on it. The constructor sets the defaults, Transfer passes the stored fields through in a
 * fixed order, and CheckConsistency brings two of them back into range. The colour space query
 * also depends on a flag outside the object, which SetColorSpaceSupported sets. The settings
 * object itself is found through a fixed slot in the game manager table.
 */
#include "Runtime/Misc/ProjectSettings.h"

#include <algorithm>

#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Serialize/TransferNameConversions.h"
#include "Runtime/Utilities/LogAssert.h"


namespace
{
// Both accessors at the end cast the manager in this slot without a type check, so the slot must
// hold the PlayerSettings.
const int kPlayerSettingsSlot = 0;
// False until SetColorSpaceSupported is called, so queries before that report colour space 0.
bool gColorSpaceSupported = false;
}

template<class TransferFunction>
void AspectRatios::Transfer(TransferFunction& transfer)
{
    // The stored names contain a colon and cannot be C++ identifiers, so they are spelled out
    // instead of being taken from the members by TRANSFER.
    transfer.Transfer(m_4_3, "4:3");
    transfer.Transfer(m_5_4, "5:4");
    transfer.Transfer(m_16_10, "16:10");
    transfer.Transfer(m_16_9, "16:9");
    transfer.Transfer(m_Others, "Others");
    transfer.Align();
}

// Strings not listed here start empty, and m_SupportedAspectRatios starts with every ratio allowed
// through its own member initializers. The defaults for m_RenderingPath and m_ActiveColorSpace lie
// within the ranges that CheckConsistency enforces. A new scalar member needs an entry here, as
// the class declares them without initial values.
PlayerSettings::PlayerSettings(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
    , AndroidProfiler(false)
    , defaultScreenOrientation(0)
    , targetDevice(2)
    , targetPlatform(1)
    , targetResolution(0)
    , accelerometerFrequency(60)
    , defaultScreenWidth(1024)
    , defaultScreenHeight(768)
    , defaultScreenWidthWeb(960)
    , defaultScreenHeightWeb(600)
    , m_RenderingPath(1)
    , m_ActiveColorSpace(0)
    , m_MTRendering(true)
    , iosShowActivityIndicatorOnLoading(-1)
    , androidShowActivityIndicatorOnLoading(-1)
    , displayResolutionDialog(1)
    , allowedAutorotateToPortrait(true)
    , allowedAutorotateToPortraitUpsideDown(true)
    , allowedAutorotateToLandscapeRight(true)
    , allowedAutorotateToLandscapeLeft(true)
    , useOSAutorotation(true)
    , use32BitDisplayBuffer(false)
    , use24BitDepthBuffer(false)
    , defaultIsFullScreen(false)
    , runInBackground(false)
    , captureSingleScreen(false)
    , overrideIPodMusic(false)
    , usePlayerLog(true)
    , m_OtherPlatformFlag(false)
    , xboxSkinOnGPU(true)
    , xboxEnableAvatar(false)
    , xboxEnableKinect(false)
    , xboxEnableKinectAutoTracking(false)
    , xboxEnableSpeech(false)
    , wiiHio2Usage(-1)
    , wiiLoadingScreenRectPlacement(0)
    , wiiLoadingScreenBackground(1.0f, 1.0f, 1.0f, 1.0f)
    , wiiLoadingScreenPeriod(1000)
    , wiiLoadingScreenRect(0.0f, 0.0f, 0.0f, 0.0f)
    , debugUnloadMode(0)
{
}

Object* PlayerSettings::PRODUCE(MemLabelId label, ObjectCreationMode mode)
{
    return ObjectProducer<PlayerSettings, false>::Produce(label, mode, __FILE__, __LINE__);
}

// The older names of two fields are registered with the class.
void PlayerSettings::RegisterClass()
{
    // The base class has to be known before a class that names it as parent, and the check keeps
    // it from being registered twice.
    if (!Object::IsClassRegistered(Super::GetClassIDStatic()))
        Super::RegisterClass();
    Object::RegisterClass(ClassID(PlayerSettings), Super::GetClassIDStatic(), "PlayerSettings", sizeof(PlayerSettings),
        &PlayerSettings::PRODUCE, false);
    // Data that still stores defaultWebScreenWidth is read into defaultScreenWidthWeb; the line
    // below does the same for the height.
    RegisterAllowedNameConversion("PlayerSettings", "defaultWebScreenWidth", "defaultScreenWidthWeb");
    RegisterAllowedNameConversion("PlayerSettings", "defaultWebScreenHeight", "defaultScreenHeightWeb");
}

template<class TransferFunction>
void PlayerSettings::Transfer(TransferFunction& transfer)
{
    // The order of the calls and the places of Align shape the serialized layout. Moving, adding
    // or removing one changes what existing data is read as, so it has to be done together with
    // the stored format.
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    TRANSFER(AndroidProfiler);
    // A run of bools is followed by Align before wider fields come; the same pattern returns after
    // each group of flags below.
    transfer.Align();
    TRANSFER(defaultScreenOrientation);
    TRANSFER(targetDevice);
    TRANSFER(targetPlatform);
    TRANSFER(targetResolution);
    TRANSFER(accelerometerFrequency);
    transfer.Align();
    TRANSFER(companyName);
    TRANSFER(productName);
    // The stored name of this field belongs to another platform.
    transfer.Transfer(m_OtherPlatformString, "");
    TRANSFER(defaultScreenWidth);
    TRANSFER(defaultScreenHeight);
    TRANSFER(defaultScreenWidthWeb);
    TRANSFER(defaultScreenHeightWeb);
    TRANSFER(m_RenderingPath);
    TRANSFER(m_ActiveColorSpace);
    TRANSFER(m_MTRendering);
    transfer.Align();
    TRANSFER(iosShowActivityIndicatorOnLoading);
    TRANSFER(androidShowActivityIndicatorOnLoading);
    TRANSFER(displayResolutionDialog);
    TRANSFER(allowedAutorotateToPortrait);
    TRANSFER(allowedAutorotateToPortraitUpsideDown);
    TRANSFER(allowedAutorotateToLandscapeRight);
    TRANSFER(allowedAutorotateToLandscapeLeft);
    TRANSFER(useOSAutorotation);
    TRANSFER(use32BitDisplayBuffer);
    TRANSFER(use24BitDepthBuffer);
    transfer.Align();
    TRANSFER(defaultIsFullScreen);
    TRANSFER(runInBackground);
    TRANSFER(captureSingleScreen);
    // Named by hand because the stored name has spaces, which a member name cannot have.
    transfer.Transfer(overrideIPodMusic, "Override IPod Music");
    TRANSFER(usePlayerLog);
    transfer.Transfer(m_OtherPlatformFlag, "");
    TRANSFER(xboxSkinOnGPU);
    TRANSFER(xboxEnableAvatar);
    TRANSFER(xboxEnableKinect);
    TRANSFER(xboxEnableKinectAutoTracking);
    TRANSFER(xboxEnableSpeech);
    transfer.Align();
    TRANSFER(wiiHio2Usage);
    TRANSFER(wiiLoadingScreenRectPlacement);
    TRANSFER(wiiLoadingScreenBackground);
    TRANSFER(wiiLoadingScreenPeriod);
    TRANSFER(wiiLoadingScreenFileName);
    TRANSFER(wiiLoadingScreenRect);
    // The nested struct ends with its own Align, so none is needed before the integer that
    // follows.
    TRANSFER(m_SupportedAspectRatios);
    TRANSFER(debugUnloadMode);
}

void PlayerSettings::CheckConsistency()
{
    Super::CheckConsistency();
    // Out-of-range values move to the nearest limit: a rendering path of 5 becomes 2 and one of -1
    // becomes 0. A colour space of 3 becomes 1.
    m_RenderingPath = std::clamp(m_RenderingPath, 0, 2);
    m_ActiveColorSpace = std::clamp(m_ActiveColorSpace, 0, 1);
}

IMPLEMENT_OBJECT_SERIALIZE(PlayerSettings)

bool PlayerSettings::GetAutoRotationAllowed(int orientation) const
{
    switch (orientation)
    {
        case 0: return allowedAutorotateToPortrait;
        case 1: return allowedAutorotateToPortraitUpsideDown;
        case 2: return allowedAutorotateToLandscapeRight;
        case 3: return allowedAutorotateToLandscapeLeft;
        // An orientation such as 4 or -1 is reported as an error and counts as not allowed.
        default:
            ErrorString("orientation out of range");
            return false;
    }
}

void SetColorSpaceSupported(bool supported)
{
    gColorSpaceSupported = supported;
}

int PlayerSettings::GetDesiredColorSpace() const
{
    // The stored choice is left untouched: with m_ActiveColorSpace at 1 the result is 0 while
    // support is off, and 1 as soon as it is switched on.
    return gColorSpaceSupported ? m_ActiveColorSpace : 0;
}

PlayerSettings& GetPlayerSettings()
{
    // The result is dereferenced at once, so the manager must already exist. Code that may run
    // earlier uses GetPlayerSettingsIfExists and tests the pointer.
    return *static_cast<PlayerSettings*>(GetManagerByIndex(kPlayerSettingsSlot));
}

PlayerSettings* GetPlayerSettingsIfExists()
{
    return static_cast<PlayerSettings*>(GetManagerPtrByIndex(kPlayerSettingsSlot));
}

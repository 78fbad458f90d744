#pragma once

#include <string>

#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Numerics/Color.h"
#include "Runtime/Numerics/Rect.h"

// The aspect ratios a standalone build offers; carried along by the format.
struct AspectRatios
{
    bool m_4_3 = true;
    bool m_5_4 = true;
    bool m_16_10 = true;
    bool m_16_9 = true;
    bool m_Others = true;

    DECLARE_SERIALIZE(AspectRatios)
};

// The project's player configuration, preloaded first from the main data file.
class PlayerSettings : public GlobalGameManager
{
public:
    REGISTER_DERIVED_CLASS(PlayerSettings, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE(PlayerSettings)

    PlayerSettings(MemLabelId label, ObjectCreationMode mode);

    void CheckConsistency() override;

    // 0 portrait, 1 portrait upside down, 2 landscape right, 3 landscape left.
    bool GetAutoRotationAllowed(int orientation) const;
    int GetDesiredColorSpace() const;

    bool AndroidProfiler;
    int defaultScreenOrientation;
    int targetDevice;
    int targetPlatform;
    int targetResolution;
    int accelerometerFrequency;
    std::string companyName;
    std::string productName;
    std::string m_OtherPlatformString;
    int defaultScreenWidth;
    int defaultScreenHeight;
    int defaultScreenWidthWeb;
    int defaultScreenHeightWeb;
    int m_RenderingPath;
    int m_ActiveColorSpace;
    bool m_MTRendering;
    int iosShowActivityIndicatorOnLoading;
    int androidShowActivityIndicatorOnLoading;
    int displayResolutionDialog;
    bool allowedAutorotateToPortrait;
    bool allowedAutorotateToPortraitUpsideDown;
    bool allowedAutorotateToLandscapeRight;
    bool allowedAutorotateToLandscapeLeft;
    bool useOSAutorotation;
    bool use32BitDisplayBuffer;
    bool use24BitDepthBuffer;
    bool defaultIsFullScreen;
    bool runInBackground;
    bool captureSingleScreen;
    bool overrideIPodMusic;
    bool usePlayerLog;
    bool m_OtherPlatformFlag;
    bool xboxSkinOnGPU;
    bool xboxEnableAvatar;
    bool xboxEnableKinect;
    bool xboxEnableKinectAutoTracking;
    bool xboxEnableSpeech;
    int wiiHio2Usage;
    int wiiLoadingScreenRectPlacement;
    ColorRGBAf wiiLoadingScreenBackground;
    int wiiLoadingScreenPeriod;
    std::string wiiLoadingScreenFileName;
    Rectf wiiLoadingScreenRect;
    AspectRatios m_SupportedAspectRatios;
    int debugUnloadMode;

    // Not serialized: the page that hosts the player (none here).
    std::string absoluteURL;
    std::string srcValue;
};

PlayerSettings& GetPlayerSettings();
PlayerSettings* GetPlayerSettingsIfExists();

// Whether the graphics device supports linear colour space; the device sets it.
void SetColorSpaceSupported(bool supported);

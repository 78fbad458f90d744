/*
 * Builds a small engine scene for the kit's tests and gives the managed cases host calls to drive
 * it. EnsureUiKitScene sets up the managers, a 640 x 960 screen, shaders, textures and a camera
 * once per process, then registers the calls. A case sets touches, keys, axes or text, runs a
 * frame through RunUiKitFrame, which uses up that input and renders, and then captures the screen.
 * Pixel reads and saved images come from the last capture, so a case has to capture again after a
 * frame to see its result.
 */
#include "managed/ui-kit/tests/UiKitHost.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/object.h>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Platform/SystemInfo/SystemInfo.h"
#include "Runtime/Misc/ScreenshotPNG.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "PlatformDependent/iPhonePlayer/MinimalShellEngine.h"
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"
#include "PlatformDependent/iPhonePlayer/iPhoneInputImpl.h"
#include <map>
#include <memory>
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "managed/game/tests/GameTestRuntime.h"
#include "Classes/Keyboard.h"
#include "Platform/UIKit/UITextInput.h"
#include "tools/defaultresources/KitFont.h"

namespace
{
const int kScreenWidth = 640;
const int kScreenHeight = 960;

// The object is asked for by T's own class id, which is what makes the static_cast to T valid.
template<class T>
T* NewObject()
{
    return static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
}

// A file that cannot be opened gives an empty string.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void LoadKitShaders()
{
    DIR* folder = opendir(ORVEX_UI_KIT_SHADERS);
    if (folder == nullptr)
        return;
    while (dirent* entry = readdir(folder))
    {
        std::string name = entry->d_name;
        // The length is tested first: substr would throw for a start past the end, as with the
        // entries "." and "..". For "Flat.shader", 11 characters long, the tail starts at 4 and
        // matches.
        if (name.size() < 7 || name.substr(name.size() - 7) != ".shader")
            continue;
        Shader* shader = NewObject<Shader>();
        shader->SetScript(ReadText(std::string(ORVEX_UI_KIT_SHADERS) + "/" + name));
        GetScriptMapper().AddShader(shader);
    }
    closedir(folder);
}

// A white texture the cases load as "uikit/white": their quads take their colour from the
// vertices alone.
void AddWhiteTexture()
{
    Texture2D* texture = NewObject<Texture2D>();
    texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1);
    uint8_t* data = texture->GetRawImageData();
    // 4 x 4 pixels of 4 bytes each, 64 bytes in all; 255 throughout is opaque white.
    for (int i = 0; i < 4 * 4 * 4; ++i)
        data[i] = 255;
    // The loop wrote to the texture's memory only; this call passes the pixels on for drawing.
    texture->UpdateImageData();
    AddGameResource("uikit/white", texture);
}

// The shared host's context draws into an 8 x 4 framebuffer: its colour and depth storage
// grow to the screen's size, keeping the framebuffer the device already knows.
void GrowScreenFramebuffer()
{
    GLint color = 0, depth = 0;
    // The names come from whichever framebuffer is bound now, so the screen's must be bound on
    // entry. Both attachments have to be renderbuffers, as the names are bound as such below.
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &color);
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, color);
    // New storage under the same name leaves the attachment in place. Colour and depth get the
    // same size because OpenGL ES 2 calls a framebuffer with attachments of different sizes
    // incomplete.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, kScreenWidth, kScreenHeight);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8_OES, kScreenWidth, kScreenHeight);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
}

// "uikit/atlas", 64 x 64, four regions of 32 x 32 pixels counted from the top left: a frame
// (an 8-pixel red border round a green centre) at (0, 0), blue at (32, 0), yellow at
// (0, 32) and white at (32, 32).
void AddAtlasTexture()
{
    const int size = 64;
    Texture2D* texture = NewObject<Texture2D>();
    texture->InitTexture(size, size, kTexFormatRGBA32, 0, 1);
    uint8_t* data = texture->GetRawImageData();
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            // Each pixel starts white and the branches take channels away: without red and green
            // it is blue, without blue it is yellow, and the last region is left as it is.
            uint8_t rgb[3] = { 255, 255, 255 };
            if (x < 32 && y < 32)
            {
                // Within the 32 x 32 frame, pixels 0 to 7 and 24 to 31 on either axis are border,
                // which leaves a centre of 16 x 16.
                bool border = x < 8 || x >= 24 || y < 8 || y >= 24;
                rgb[0] = border ? 255 : 0;
                rgb[1] = border ? 0 : 255;
                rgb[2] = 0;
            }
            else if (y < 32)
                rgb[0] = rgb[1] = 0;
            else if (x < 32)
                rgb[2] = 0;
            // Rows are stored from the bottom up.
            uint8_t* p = data + ((size - 1 - y) * size + x) * 4;
            // For the top left pixel, x = 0 and y = 0, p is at byte 63 * 64 * 4 = 16128; the
            // bottom row, y = 63, starts at byte 0.
            p[0] = rgb[0];
            p[1] = rgb[1];
            p[2] = rgb[2];
            p[3] = 255;
        }
    texture->UpdateImageData();
    AddGameResource("uikit/atlas", texture);
}

void AddKitCamera()
{
    // The nullptr ends the list of component names.
    GameObject& go = CreateGameObjectWithComponents("UI Camera", "Transform", "Camera", nullptr);
    // From z = -100 with the planes at 1 and 1000, the camera sees what lies between z = -99 and z
    // = 900, so kit objects around z = 0 are well inside.
    go.GetComponent<Transform>().SetPosition(Vector3f(0, 0, -100));
    Camera& camera = go.GetComponent<Camera>();
    camera.SetOrthographic(true);
    // The orthographic size is half the height of the view: 480 units up and down from the centre.
    // One unit is thus one pixel on the 960-pixel screen, and x runs from -320 to 320.
    camera.SetOrthographicSize(kScreenHeight * 0.5F);
    camera.SetNear(1);
    camera.SetFar(1000);
    camera.SetClearFlags(kClearSolidColor);
    camera.SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
}
}

// Declared here because EnsureUiKitScene calls it and the definition comes last, after the
// functions it registers.
void RegisterUiKitHostCalls();

// Has to run before EnsureUiKitScene, which produces the physics, render, scene and input managers
// by the class ids registered here. Base classes come before the classes built on them: Collider
// before BoxCollider, Renderer before MeshRenderer.
void RegisterUiKitTestClasses()
{
    RegisterClassWithCallbacks<PhysicsManager>();
    RegisterClassWithCallbacks<Collider>();
    RegisterClass<BoxCollider>();
    RegisterClass<AudioManager>();
    RegisterClass<AudioClip>();
    RegisterClassWithCallbacks<AudioListener>();
    RegisterClassWithCallbacks<AudioSource>();
    RegisterClassWithCallbacks<Camera>();
    RegisterClassWithCallbacks<Light>();
    RegisterClassWithCallbacks<Animation>();
    RegisterClassWithCallbacks<AnimationClip>();
    RegisterClass<RenderManager>();
    RegisterClass<Scene>();
    RegisterClass<Mesh>();
    RegisterClass<InputManager>();
    RegisterClassWithCallbacks<Renderer>();
    RegisterClassWithCallbacks<MeshRenderer>();
    RegisterClassWithCallbacks<MeshFilter>();
}

void EnsureUiKitScene()
{
    static bool ready = false;
    if (ready)
        return;
    // Set before the work starts, so the set-up is entered once per process.
    ready = true;
    // Saved files and preferences go to a folder of this run only.
    char user[] = "/tmp/orvex-ui-kit-XXXXXX";
    // mkdtemp fills in the X's in place. If it fails, the host keeps the user folder it had.
    if (mkdtemp(user) != nullptr)
        SetHostUserFolder(user);
    PhysicsManager* physics = NewObject<PhysicsManager>();
    // No settings file is loaded here, so Reset supplies the default values before the manager
    // awakes.
    physics->Reset();
    SetManagerByIndex(ManagerContext::kPhysicsManager, physics);
    physics->AwakeFromLoad(0);
    RenderManager* render = NewObject<RenderManager>();
    // The window, the framebuffer, the screen manager and the camera's size all follow the same
    // two constants. They have to agree for a kit position to land on its pixel.
    render->SetWindowRect(Rectf(0, 0, kScreenWidth, kScreenHeight));
    SetManagerByIndex(ManagerContext::kRenderManager, render);
    SetManagerByIndex(ManagerContext::kScene, NewObject<Scene>());
    InstallSceneRendererServices();
    GrowScreenFramebuffer();
    // Touches reach the engine as on the device: view points through the device's screen.
    ScreenManagerIPhone* screen = new ScreenManagerIPhone();
    screen->SetCurrentSize(kScreenWidth, kScreenHeight);
    SetScreenManager(screen);
    SetManagerByIndex(ManagerContext::kInputManager, NewObject<InputManager>());
    // Closing a touch frame emulates the mouse into the shell's event queue.
    static MinimalShellEngine shell;
    // The engine is given a pointer, so the shell is static and outlives this function.
    SetShellEngine(&shell);
    iPhoneInitTouchInput();
    LoadKitShaders();
    AddWhiteTexture();
    AddAtlasTexture();
    AddKitCamera();
    // A case can use a host call only once it is registered, so this has to happen before the
    // first case runs.
    RegisterUiKitHostCalls();
}

namespace
{
// The fingers on the screen by the cases' ids; an ended finger goes after its frame.
std::map<int, std::unique_ptr<UITouch>> gTouches;
// The ids of fingers that ended or were cancelled since the last frame; RunUiKitFrame takes them
// out of gTouches and empties the list.
std::vector<int> gLiftedTouches;

// Reports one finger as a UIKit event would: the changed touch by itself, together with the set of
// all fingers present. An id not in gTouches puts a new finger down, and a known id moves the
// finger it already has.
void HostTouch(int id, int phase, float x, float y, int taps)
{
    std::unique_ptr<UITouch>& touch = gTouches[id];
    // Cases count y from the bottom, UIKit from the top: y = 100 becomes 860. The flip uses the
    // fixed 960, also after HostScreenHeight has changed the reported height.
    CGPoint point = CGPointMake(x, kScreenHeight - y);
    if (!touch)
    {
        touch.reset(new UITouch());
        // Setting the location here makes the previous location below equal to the new one, so a
        // new finger starts without any movement.
        touch->location = point;
    }
    touch->previousLocation = touch->location;
    touch->location = point;
    touch->phase = static_cast<UITouchPhase>(phase);
    touch->tapCount = taps;
    // The touch's clock advances by a thirtieth of a second per report, whatever length the frames
    // have.
    touch->timestamp += 1.0 / 30.0;
    // Fingers lifted since the last frame are still in the map and so still in this set.
    UITouchSet all;
    for (auto& live : gTouches)
        all.push_back(live.second.get());
    UpdateTouchTableFromEvent(UITouchSet({ touch.get() }), all);
    // The finger is only marked here. Its UITouch stays alive until the scripts have had their
    // frame with the ended phase.
    if (phase == UITouchPhaseEnded || phase == UITouchPhaseCancelled)
        gLiftedTouches.push_back(id);
}
}

// Runs one whole frame in a fixed order: close the touch input, run the game's frame, drop lifted
// fingers, render, and last clear the input that counts for one frame. Input set by a case before
// the call is therefore seen by the scripts in this frame.
void RunUiKitFrame(double seconds)
{
    EndTouchFrame();
    RunGameFrame(seconds);
    // An id can be listed twice when a finger is ended twice before a frame; erasing a key that is
    // already gone does nothing.
    for (int id : gLiftedTouches)
        gTouches.erase(id);
    gLiftedTouches.clear();
    // Comes after the game's frame, so that the rendering below uses what the scripts have just
    // changed.
    UpdateAllRenderers();
    GetScene().NotifyInvisible();
    // Cameras that draw into textures go first, so a camera drawing to the screen can show this
    // frame's textures.
    GetRenderManager().RenderOffscreenCameras();
    GetRenderManager().RenderCameras();
    // Keys that went down or up and the text typed count for one frame only.
    GetInputManager().NextFrame();
}

ScreenImage ScreenImage::Capture()
{
    ScreenImage image;
    image.width = kScreenWidth;
    image.height = kScreenHeight;
    // Four bytes a pixel: 640 * 960 * 4 = 2457600. The size is that of the framebuffer, not the
    // height a case may have set with HostScreenHeight.
    image.rgba.resize(kScreenWidth * kScreenHeight * 4);
    GetGfxDevice().ReadScreenPixels(0, 0, kScreenWidth, kScreenHeight, image.rgba.data());
    return image;
}

ScreenPixel ScreenImage::At(int x, int y) const
{
    // No byte can be -1, so a position outside the image cannot be taken for a black pixel.
    if (x < 0 || y < 0 || x >= width || y >= height)
        return { -1, -1, -1 };
    // In an image 640 wide, (2, 1) is at byte (640 + 2) * 4 = 2568. The alpha byte is left out of
    // the result.
    const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
    return { p[0], p[1], p[2] };
}

bool ScreenImage::SavePng(const std::string& name) const
{
    // mkdir fails when the folder is already there, which does no harm; it does not create missing
    // parent folders.
    mkdir(ORVEX_UI_KIT_FRAMES, 0755);
    return SaveRGBAAsPNG(std::string(ORVEX_UI_KIT_FRAMES) + "/" + name + ".png", width, height, rgba.data());
}

std::string DescribePixel(const ScreenPixel& p)
{
    // Three ints of at most 11 characters, six characters of punctuation and the end mark make 40
    // bytes, so 48 is enough.
    char text[48];
    std::snprintf(text, sizeof(text), "(%d, %d, %d)", p.r, p.g, p.b);
    return text;
}

namespace
{
// Keeps the last capture until HostCapture replaces it; running further frames does not change it.
ScreenImage gCaptured;

void HostAdvanceClock(double seconds) { AdvanceGameTestClock(seconds); }
void HostRunFrame(float seconds) { RunUiKitFrame(seconds); }
void HostCapture() { gCaptured = ScreenImage::Capture(); }

// 0xRRGGBB of the last capture, in kit space (origin at the screen's centre, y up); -1 outside.
int HostPixel(int x, int y)
{
    ScreenPixel p = gCaptured.AtCentred(x, y);
    // A negative red alone marks a position outside. Otherwise the channels are packed, so (255,
    // 128, 0) gives 0xFF8000, or 16744448.
    return p.r < 0 ? -1 : (p.r << 16) | (p.g << 8) | p.b;
}

MonoBoolean HostSaveFrame(MonoString* name) { return gCaptured.SavePng(MonoStringToCpp(name)); }

void HostSetTimeScale(float scale) { GetTimeManager().SetTimeScale(scale); }

// Keys (mouse buttons are key codes 323 to 325), typed text, axis values and the mouse
// position in screen pixels, as the input manager holds them for the next frame.
void HostKey(int code, MonoBoolean down) { GetInputManager().SetKeyState(code, down != 0); }
// Appends, so several calls before one frame add up to a single typed text.
void HostType(MonoString* text) { GetInputManager().m_InputString += MonoStringToCpp(text); }

void HostAxis(MonoString* name, float value)
{
    std::string axisName = MonoStringToCpp(name);
    std::vector<InputAxis>& axes = GetInputManager().GetAxes();
    // Takes the first axis whose name matches exactly, including case. A name not found gets a new
    // axis, and insert returns its position, so the iterator is valid even if the vector has moved
    // its storage.
    auto found = std::find_if(axes.begin(), axes.end(), [&](const InputAxis& axis) { return axis.m_Name == axisName; });
    if (found == axes.end())
        found = axes.insert(axes.end(), InputAxis(axisName));
    found->m_Value = value;
}

// The screen's height in pixels as the engine reports it (its width stays).
void HostScreenHeight(int height) { GetScreenManager().SetCurrentSize(kScreenWidth, height); }

void HostMouse(float x, float y)
{
    GetInputManager().m_MousePosition[0] = x;
    GetInputManager().m_MousePosition[1] = y;
}

// The scale (x, y) and offset (z, w) stored for a material's main texture.
void HostMainTextureScaleOffset(MonoObject* wrapper, Vector4f* out)
{
    *out = Vector4f(0, 0, 0, 0);
    // The zeros already stored in the result stay when the wrapper has no material or the material
    // has no saved "_MainTex" entry.
    Material* material = static_cast<Material*>(GetCachedPtrFromScriptingWrapper(wrapper));
    if (material == nullptr)
        return;
    const auto& envs = material->GetSavedProperties().m_TexEnvs;
    auto found = envs.find(FastPropertyName("_MainTex"));
    if (found != envs.end())
        *out = Vector4f(found->second.m_Scale.x, found->second.m_Scale.y, found->second.m_Offset.x, found->second.m_Offset.y);
}
}

namespace
{
// A kit font from the font tool: its image becomes the resource "uikit/font-<name>" and its
// records go to the case as integers: line height, baseline, image width and height, the glyph
// count, per glyph (code, x, y, width, height, x offset, y offset, advance, kerning pair count,
// the pairs), the symbol count, per symbol (length, characters, x, y, width, height).
MonoArray* HostKitFont(MonoString* which)
{
    // Knows the names "block" and "dejavu". Another name, or a font that fails to render, returns
    // null before a texture or resource is made; the error text is not passed on.
    const std::string name = MonoStringToCpp(which);
    KitFont font;
    std::string error;
    if (name == "block")
        font = BlockKitFont();
    else if (name != "dejavu" || !RenderKitFont(DefaultKitFontFace(), 16, font, error))
        return nullptr;
    Texture2D* texture = NewObject<Texture2D>();
    texture->InitTexture(font.width, font.height, kTexFormatRGBA32, 0, 1);
    uint8_t* data = texture->GetRawImageData();
    // The font's image starts with its top row and the texture with its bottom row, so row 0 is
    // copied to row height - 1.
    for (int y = 0; y < font.height; ++y)
        std::copy_n(&font.rgba[(size_t)y * font.width * 4], font.width * 4, data + (size_t)(font.height - 1 - y) * font.width * 4);
    texture->UpdateImageData();
    AddGameResource("uikit/font-" + name, texture);
    // The case reads this flat list by position, so the order of the fields and the counts in
    // front of each variable part have to match its reader.
    std::vector<int> ints = { font.lineHeight, font.baseline, font.width, font.height, (int)font.glyphs.size() };
    for (const KitFontGlyph& g : font.glyphs)
    {
        // A glyph with two kerning pairs takes 9 + 4 = 13 integers; the pair count is what tells
        // the reader where the next glyph begins.
        ints.insert(ints.end(), { g.code, g.x, g.y, g.width, g.height, g.xOffset, g.yOffset, g.advance, (int)g.kerning.size() });
        for (const auto& pair : g.kerning)
            ints.insert(ints.end(), { pair.first, pair.second });
    }
    ints.push_back((int)font.symbols.size());
    for (const KitFontSymbol& s : font.symbols)
    {
        // A symbol written with two characters takes 1 + 2 + 4 = 7 integers.
        ints.push_back((int)s.sequence.size());
        ints.insert(ints.end(), s.sequence.begin(), s.sequence.end());
        ints.insert(ints.end(), { s.x, s.y, s.width, s.height });
    }
    MonoArray* array = mono_array_new(mono_domain_get(), mono_get_int32_class(), ints.size());
    for (size_t i = 0; i < ints.size(); ++i)
        mono_array_set(array, int32_t, i, ints[i]);
    return array;
}

// What a person does on the on-screen keyboard.
void HostKeyboardType(MonoString* text) { UIKeyboard::Shared().Type(MonoStringToCpp(text)); }

MonoBoolean HostKeyboardDone()
{
    // False when there is no keyboard delegate or it has no toolbar; otherwise the answer is that
    // of the tap itself.
    KeyboardDelegate* keyboard = GetKeyboardDelegate();
    return keyboard != nullptr && keyboard->toolbar != nullptr && keyboard->toolbar->TapDone();
}

MonoBoolean HostKeyboardShown() { return UIKeyboard::Shared().IsShown(); }
}

// The casts drop the C++ signatures, so the compiler cannot notice a parameter that differs from
// the managed declaration. Change both together, and mind the widths: HostAdvanceClock takes a
// double, HostRunFrame a float.
void RegisterUiKitHostCalls()
{
    mono_add_internal_call("UiKitFixtures.Host::KitFont", reinterpret_cast<const void*>(&HostKitFont));
    mono_add_internal_call("UiKitFixtures.Host::KeyboardType", reinterpret_cast<const void*>(&HostKeyboardType));
    mono_add_internal_call("UiKitFixtures.Host::KeyboardDone", reinterpret_cast<const void*>(&HostKeyboardDone));
    mono_add_internal_call("UiKitFixtures.Host::KeyboardShown", reinterpret_cast<const void*>(&HostKeyboardShown));
    mono_add_internal_call("UiKitFixtures.Host::AdvanceClock", reinterpret_cast<const void*>(&HostAdvanceClock));
    mono_add_internal_call("UiKitFixtures.Host::RunFrame", reinterpret_cast<const void*>(&HostRunFrame));
    mono_add_internal_call("UiKitFixtures.Host::Capture", reinterpret_cast<const void*>(&HostCapture));
    mono_add_internal_call("UiKitFixtures.Host::Pixel", reinterpret_cast<const void*>(&HostPixel));
    mono_add_internal_call("UiKitFixtures.Host::SaveFrame", reinterpret_cast<const void*>(&HostSaveFrame));
    mono_add_internal_call("UiKitFixtures.Host::Touch", reinterpret_cast<const void*>(&HostTouch));
    mono_add_internal_call("UiKitFixtures.Host::SetTimeScale", reinterpret_cast<const void*>(&HostSetTimeScale));
    mono_add_internal_call("UiKitFixtures.Host::Key", reinterpret_cast<const void*>(&HostKey));
    mono_add_internal_call("UiKitFixtures.Host::Type", reinterpret_cast<const void*>(&HostType));
    mono_add_internal_call("UiKitFixtures.Host::Axis", reinterpret_cast<const void*>(&HostAxis));
    mono_add_internal_call("UiKitFixtures.Host::Mouse", reinterpret_cast<const void*>(&HostMouse));
    mono_add_internal_call("UiKitFixtures.Host::ScreenHeight", reinterpret_cast<const void*>(&HostScreenHeight));
    mono_add_internal_call("UiKitFixtures.Host::MainTextureScaleOffset", reinterpret_cast<const void*>(&HostMainTextureScaleOffset));
}

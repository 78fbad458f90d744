/*
 * Connects the player loop to the shader library. A service object without state forwards the
 * loop's start-up and clean-up calls, and the install function also registers the reload step for
 * shaders with the graphics device.
 */
#include "Runtime/Shaders/ShaderPlayerLoop.h"

#include "External/tintscape/Library/IntShader.h"
#include "External/tintscape/Library/ShaderBuilder.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/GrabPass.h"
#include "Runtime/Misc/PlayerLoopServices.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
class ShaderPlayerLoop : public ShaderServices
{
public:
    void InitializeShaderLibrary() override
    {
        Tintscape::InitializeLibrary();
        // Names in Fallback and UsePass are looked up through this function.
        Tintscape::SetParsedShaderFinder(&::FindParsedShaderByName);
    }
    void LoadDefaultShader() override { Shader::GetDefault(); }
    void CleanupGrabPass() override { Tintscape::GrabPass::Cleanup(); }
    void CleanupEmptyShaderData() override { Shader::CleanupEmptyShaderData(); }
};
} // namespace

void InstallShaderPlayerLoopServices()
{
    // Static, since its address is handed over and must outlive this call.
    static ShaderPlayerLoop s_Services;
    InstallPlayerLoopService<ShaderServices>(&s_Services);
    // After a context loss the device has every shader parsed again.
    SetGfxDeviceReloadStep(kGfxReloadShaders, &Shader::ReloadAllShaders);
}

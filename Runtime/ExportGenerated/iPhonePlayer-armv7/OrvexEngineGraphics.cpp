// Bindings of OrvexEngine.Screen, the textures, Shader, Material, MaterialPropertyBlock,
// Renderer, MeshFilter, GUIText and Graphics.
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/ExportBindings.h"
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/GraphicsBindings.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLayers/GUIText.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Filters/Mesh/DrawUtil.h"
#include "Runtime/Filters/Mesh/IntermediateRenderer.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/ImageDecoder.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// The pass that Material.SetPass applied last, for Graphics.DrawMeshNow.
struct CurrentPass
{
    // Zero means that no pass has been recorded yet. The shader is kept as an ID, not a pointer,
    // so that DrawMeshNow can find out whether it still exists.
    int shaderInstanceID = 0;
    ChannelAssigns channels;
};

// Holds the one record shared by all materials. SetPass writes it and Internal_DrawMeshNow2 reads
// it, so the script's call order decides which channels a mesh is drawn with. It is built on first
// use and is not reset between frames.
CurrentPass& GetCurrentPass()
{
    static CurrentPass pass;
    return pass;
}

// Gives the element class for managed material arrays, so that an empty result is still typed as
// an array of Material.
MonoClass* MaterialClass()
{
    return ManagedClassForClassID(ClassID(Material));
}

// ---------------------------------------------------------------------------
// Screen and textures

int Screen_get_width() { return GetScreenManager().GetWidth(); }
int Screen_get_height() { return GetScreenManager().GetHeight(); }

int RenderTexture_Internal_GetWidth(MonoObject* texture)
{
    return ManagedWrapperToObjectOrRaise<RenderTexture>(texture).GetWidth();
}

int RenderTexture_Internal_GetHeight(MonoObject* texture)
{
    return ManagedWrapperToObjectOrRaise<RenderTexture>(texture).GetHeight();
}

// Textures in general report their data size, while the RenderTexture bindings above use GetWidth
// and GetHeight.
int Texture_Internal_GetWidth(MonoObject* texture)
{
    return ManagedWrapperToObjectOrRaise<Texture>(texture).GetDataWidth();
}

int Texture_Internal_GetHeight(MonoObject* texture)
{
    return ManagedWrapperToObjectOrRaise<Texture>(texture).GetDataHeight();
}

// Builds the native texture for a wrapper that already exists. The order is produce, reset,
// allocate the pixels, set the colour space, connect the wrapper and then awake, so the wrapper is
// tied only to a texture whose initialisation succeeded.
void Texture2D_Internal_Create(MonoObject* wrapper, int width, int height, int format, MonoBoolean mipmap,
                               MonoBoolean linear)
{
    Texture2D* texture = static_cast<Texture2D*>(
        Object::Produce(ClassID(Texture2D), 0, kMemBaseObject, kCreateObjectDefault));
    texture->Reset();
    if (!texture->InitTexture(width, height, format, mipmap ? kTextureInitMipMap : 0, 1))
    {
        // The wrapper is not connected yet, so nothing else would release this object. It must be
        // destroyed before the raise, which leaves the function.
        DestroyOneObject(texture);
        RaiseOrvexException("Failed to create texture because of invalid parameters.");
    }
    // The sRGB flag matters only in the linear colour space.
    texture->SetColorSpace(linear ? 0 : 1);
    // The connection comes after the last step that can fail here and before the awake call, so
    // the texture already has its managed object when it awakes.
    ConnectScriptingWrapperToObject(wrapper, texture);
    texture->AwakeFromLoad(kCreatedAtRunTimeAwakeMode);
}

// LoadImage asks this both before and after decoding, because the texture's format may differ
// between the two points.
bool IsCompressedFormat(int format)
{
    return format == 10 || format == 11 || format == 12;
}

MonoBoolean Texture2D_LoadImage(MonoObject* self, MonoArray* data)
{
    Texture2D& texture = ManagedWrapperToObjectOrRaise<Texture2D>(self);
    // Read before the load, while the texture still has the format the script gave it; this
    // decides whether the decoded image is to be compressed.
    const bool compress = IsCompressedFormat(texture.GetTextureFormat());
    // A null array counts as zero bytes. Element 0 is addressed only when there is at least one,
    // so null and empty arrays both reach the decoder as a null pointer with size 0.
    const size_t size = data ? mono_array_length(data) : 0;
    const uint8_t* bytes = size ? mono_array_addr(data, uint8_t, 0) : nullptr;
    LoadMemoryImageIntoTexture(texture, bytes, size, compress, false);
    return ToMonoBool(!IsCompressedFormat(texture.GetTextureFormat()));
}

// ---------------------------------------------------------------------------
// Shader and Material

MonoObject* Shader_Find(MonoString* name)
{
    // The mapper may not exist yet. In that case the script gets null, as for a shader that cannot
    // be found, and no exception.
    ScriptMapper* mapper = GetScriptMapperIfPresent();
    return mapper ? ObjectToManagedWrapper(mapper->FindShader(ScriptingStringToCpp(name))) : nullptr;
}

Material& SelfMaterial(MonoObject* self)
{
    return ManagedWrapperToObjectOrRaise<Material>(self);
}

// Last step shared by both material constructors: the new material gets its load-survival mark
// before the wrapper is tied to it.
void ConnectCreatedMaterial(MonoObject* wrapper, Material* material)
{
    DontDestroyOnLoadIfPlaying(material);
    ConnectScriptingWrapperToObject(wrapper, material);
}

void Material_Internal_CreateWithShader(MonoObject* wrapper, MonoObject* shader)
{
    ConnectCreatedMaterial(wrapper, Material::CreateMaterial(ManagedWrapperToObjectOrRaise<Shader>(shader), 0));
}

// The source must be a live material, since the lookup raises otherwise. The copy is a separate
// native object, so the new wrapper does not share the source's.
void Material_Internal_CreateWithMaterial(MonoObject* wrapper, MonoObject* source)
{
    ConnectCreatedMaterial(wrapper, Material::CreateCopy(ManagedWrapperToObjectOrRaise<Material>(source), 0));
}

MonoObject* Material_get_shader(MonoObject* self)
{
    return ObjectToManagedWrapper(SelfMaterial(self).GetShader());
}

void Material_set_shader(MonoObject* self, MonoObject* shader)
{
    // The lookup used here gives null for a null wrapper, so a script may assign null; SetShader
    // then decides what the material uses.
    SelfMaterial(self).SetShader(ManagedWrapperToObject<Shader>(shader));
}

// Applies a pass and records it for a later DrawMeshNow. The early returns for a bad index or a
// disabled pass leave the record as it was, so a following draw would still use the pass applied
// before.
MonoBoolean Material_SetPass(MonoObject* self, int pass)
{
    Material& material = SelfMaterial(self);
    const int passCount = material.GetPassCount();
    // Valid indexes run from 0 to passCount - 1: with 2 passes, 0 and 1 are accepted while 2 and
    // -1 are logged. With no passes every index is refused.
    if (pass < 0 || pass >= passCount)
    {
        ErrorString(Format("Trying to access pass %d, but material '%s' subshader (0) has only %d valid passes.",
                           pass, material.GetName(), passCount));
        return 0;
    }
    if (!material.IsPassEnabledForRenderPath(pass))
        return 0;
    CurrentPass& current = GetCurrentPass();
    // The shader is recorded whether or not SetPass yields channels, so DrawMeshNow accepts the
    // record in both cases.
    current.shaderInstanceID = material.GetShaderReference().GetInstanceID();
    // A null result means that the pass gave no channel assignments. The record is then reset to a
    // default set, so that channels of an earlier pass do not linger, and the script is told
    // false.
    const ChannelAssigns* channels = material.SetPass(pass);
    if (channels)
        current.channels = *channels;
    else
        current.channels = ChannelAssigns();
    return ToMonoBool(channels != nullptr);
}

// Like the other named properties, this turns the name into an integer ID first; a null name
// becomes -1.
void Material_SetFloat(MonoObject* self, MonoString* name, float value)
{
    SelfMaterial(self).SetFloat(ScriptingStringToPropertyID(name), value);
}

ColorRGBAf Material_GetColor(MonoObject* self, MonoString* name)
{
    return SelfMaterial(self).GetColor(ScriptingStringToPropertyID(name));
}

// The colour arrives by address, not by value, so the pointer must refer to a valid colour for the
// length of the call. The scale and offset setters below work the same way.
void Material_INTERNAL_CALL_SetColor(MonoObject* self, MonoString* name, const ColorRGBAf* color)
{
    SelfMaterial(self).SetColor(ScriptingStringToPropertyID(name), *color);
}

MonoObject* Material_GetTexture(MonoObject* self, MonoString* name)
{
    return ObjectToManagedWrapper(SelfMaterial(self).GetTexture(ScriptingStringToPropertyID(name)));
}

void Material_SetTexture(MonoObject* self, MonoString* name, MonoObject* texture)
{
    // The texture may be null, and the null is handed on to SetTexture. The material itself must
    // be live, or the call raises.
    SelfMaterial(self).SetTexture(ScriptingStringToPropertyID(name), ManagedWrapperToObject<Texture>(texture));
}

void Material_INTERNAL_CALL_SetTextureScale(MonoObject* self, MonoString* name, const Vector2f* scale)
{
    SelfMaterial(self).SetTextureScale(ScriptingStringToPropertyID(name), *scale);
}

void Material_INTERNAL_CALL_SetTextureOffset(MonoObject* self, MonoString* name, const Vector2f* offset)
{
    SelfMaterial(self).SetTextureOffset(ScriptingStringToPropertyID(name), *offset);
}

// Gives up the wrapper's reference to its property block. The native block may outlive this call,
// because it is freed only when its last reference goes.
void MaterialPropertyBlock_DestroyBlock(MonoObject* self)
{
    // The block pointer is read straight from the wrapper's memory, without the object lookup that
    // raises for other types, so null has to be caught here.
    if (self == nullptr)
        RaiseNullExceptionObject();
    // Bound as a reference to the wrapper's own field, so the assignment below clears the field
    // itself. A second destroy then finds null and does nothing, where a stale pointer would drop
    // the count twice.
    ScriptingPropertyBlock*& block = FirstWrapperField<ScriptingPropertyBlock*>(self);
    ReleasePropertyBlock(block);
    block = nullptr;
}

// ---------------------------------------------------------------------------
// Renderer and MeshFilter

Renderer& SelfRenderer(MonoObject* self)
{
    return ManagedWrapperToObjectOrRaise<Renderer>(self);
}

// Builds a reference by instance ID. A null or dead wrapper gives ID 0, the empty reference, so
// scripts can clear a material slot by assigning null.
PPtr<Material> MaterialReference(MonoObject* material)
{
    Material* object = ManagedWrapperToObject<Material>(material);
    return PPtr<Material>::FromInstanceID(object ? object->GetInstanceID() : 0);
}

// Reading this may change the renderer: the call instantiates the material of slot 0 and assigns
// it. The shared getters below read the slots without that step.
MonoObject* Renderer_get_material(MonoObject* self)
{
    return ObjectToManagedWrapper(SelfRenderer(self).GetAndAssignInstantiatedMaterial(0, false));
}

void Renderer_set_material(MonoObject* self, MonoObject* material)
{
    Renderer& renderer = SelfRenderer(self);
    // Slot 0 must exist before it is written. A renderer with no slots grows to 1, while one with
    // 3 keeps all 3 and has just the first replaced.
    renderer.SetMaterialCount(std::max(renderer.GetMaterialCount(), 1));
    renderer.SetMaterial(MaterialReference(material), 0);
}

MonoObject* Renderer_get_sharedMaterial(MonoObject* self)
{
    Renderer& renderer = SelfRenderer(self);
    // With no slots there is no index 0 to read, so the answer is null.
    if (renderer.GetMaterialCount() == 0)
        return nullptr;
    return ObjectToManagedWrapper(renderer.GetMaterial(0).Dereference());
}

// Collects one entry per slot in slot order. A reference that no longer resolves is still pushed,
// so later materials keep their positions.
MonoArray* Renderer_get_sharedMaterials(MonoObject* self)
{
    Renderer& renderer = SelfRenderer(self);
    std::vector<Material*> materials;
    for (int i = 0; i < renderer.GetMaterialCount(); i++)
        materials.push_back(renderer.GetMaterial(i).Dereference());
    return ObjectsToManagedArray(materials, MaterialClass());
}

void Renderer_set_sharedMaterials(MonoObject* self, MonoArray* materials)
{
    Renderer& renderer = SelfRenderer(self);
    // Must come before the length is read, because mono_array_length needs a real array. An empty
    // array is accepted and leaves the renderer with no slots.
    if (materials == nullptr)
        RaiseNullException("material array is null");
    const int count = int(mono_array_length(materials));
    // The slot count is set before the loop so that each index written exists. It also shrinks the
    // list: going from 3 materials to an array of 1 drops the last two slots.
    renderer.SetMaterialCount(count);
    for (int i = 0; i < count; i++)
        renderer.SetMaterial(MaterialReference(mono_array_get(materials, MonoObject*, i)), i);
}

MonoObject* MeshFilter_get_mesh(MonoObject* self)
{
    return ObjectToManagedWrapper(ManagedWrapperToObjectOrRaise<MeshFilter>(self).GetInstantiatedMesh());
}

// Passes the mesh both as an ID reference and as a pointer, and the two must agree. A null or dead
// mesh gives ID 0 together with a null pointer.
void MeshFilter_set_mesh(MonoObject* self, MonoObject* mesh)
{
    MeshFilter& filter = ManagedWrapperToObjectOrRaise<MeshFilter>(self);
    Mesh* live = ManagedWrapperToObject<Mesh>(mesh);
    // The wrapper keeps its object's ID beside the pointer just read.
    filter.SetMeshFromScript(PPtr<Mesh>::FromInstanceID(live ? AsWrapper(mesh)->instanceID : 0), live);
}

// ---------------------------------------------------------------------------
// GUIText

void GUIText_set_text(MonoObject* self, MonoString* text)
{
    ManagedWrapperToObjectOrRaise<GUIText>(self).SetText(ScriptingStringToCpp(text));
}

// Reading this can change the GUIText. It takes the assigned material, or the built-in font
// material if there is none, asks for an instance owned by this text, and stores that instance so
// later reads start from it.
MonoObject* GUIText_get_material(MonoObject* self)
{
    GUIText& guiText = ManagedWrapperToObjectOrRaise<GUIText>(self);
    Material* material = guiText.GetMaterial();
    if (material == nullptr)
        material = GetBuiltinMaterial("Font.mat");
    Material* copy = Material::GetInstantiatedMaterial(material, &guiText, false);
    // When the material handed back is the one passed in, there is nothing to store. For the
    // built-in fallback this also means it is assigned only if a separate instance was made.
    if (copy != material)
        guiText.SetMaterial(copy);
    return ObjectToManagedWrapper(copy);
}

// ---------------------------------------------------------------------------
// Graphics

void Graphics_DrawTexture(const ManagedTextureDrawArguments* arguments)
{
    // Texture and material are looked up without raising, so either may be null when it reaches
    // DrawGUITexture.
    DrawGUITexture(arguments->screenRect, ManagedWrapperToObject<Texture>(arguments->texture), arguments->sourceRect,
                   arguments->leftBorder, arguments->rightBorder, arguments->topBorder, arguments->bottomBorder,
                   arguments->color, ManagedWrapperToObject<Material>(arguments->material));
}

// A one-frame draw picked up by the next render of that camera, or of every camera.
void Graphics_Internal_DrawMeshMatrix(const ManagedMeshDrawArguments* arguments, int16_t castShadows,
                                      int16_t receiveShadows)
{
    Camera* camera = ManagedWrapperToObject<Camera>(arguments->camera);
    Mesh* mesh = ManagedWrapperToObject<Mesh>(arguments->mesh);
    // The matrix, layer and shadow flags are handed over now, at call time. The drawing itself
    // happens later, when a camera renders.
    IntermediateRenderer* renderer =
        new IntermediateRenderer(arguments->matrix, mesh, MaterialReference(arguments->material), arguments->layer,
                                 castShadows != 0, receiveShadows != 0, arguments->subMeshIndex);
    if (renderer == nullptr)
        return;
    // Two nulls are possible: the script passed no block, or passed one whose field was cleared by
    // DestroyBlock. Either way the mesh is drawn without extra properties.
    if (arguments->properties)
        if (ScriptingPropertyBlock* block = FirstWrapperField<ScriptingPropertyBlock*>(arguments->properties))
        {
            // ReleasePropertyBlock changes the reference count under this same mutex, so the block
            // is read under it too. The lock ends before the renderer joins the list.
            std::lock_guard<std::mutex> lock(block->mutex);
            renderer->SetPropertyBlock(block->block);
        }
    // Comes last, so the renderer is complete, properties included, before a camera can pick it
    // up. It is not deleted here; the list holds it from now on.
    IntermediateRenderer::AddToList(renderer, camera);
}

// Draws at once with the channels that SetPass recorded, unlike Internal_DrawMeshMatrix, which
// queues. SetPass must therefore have been called first.
void Graphics_INTERNAL_CALL_Internal_DrawMeshNow2(MonoObject* mesh, const Matrix4x4f* matrix, int materialIndex)
{
    CurrentPass& current = GetCurrentPass();
    // ID 0 means that no pass was recorded. A non-zero ID is looked up again because the shader
    // may have been destroyed since. Both cases log an error and skip the draw without raising.
    if (current.shaderInstanceID == 0 || PPtr<Shader>::FromInstanceID(current.shaderInstanceID).Dereference() == nullptr)
    {
        ErrorString("DrawMesh requires material.SetPass before!");
        return;
    }
    DrawMeshNow(current.channels, ManagedWrapperToObjectOrRaise<Mesh>(mesh), *matrix, materialIndex);
}
} // namespace

// Maps a managed property name to its integer ID. Short ASCII names are narrowed in a stack
// buffer, which avoids a heap allocation; others go through Mono's UTF-8 conversion. For ASCII
// both ways give the same bytes, so a name gets the same ID by either route.
int ScriptingStringToPropertyID(MonoString* name)
{
    if (name == nullptr)
        return -1;
    const int length = mono_string_length(name);
    const mono_unichar2* characters = mono_string_chars(name);
    // A UTF-16 unit below 128 is one identical byte in UTF-8, so a plain cast is exact. The limit
    // of 255 leaves room for the terminator: 255 characters fill indexes 0 to 254 and the zero
    // goes to 255. A name of 256 takes the other route.
    if (length <= 255 && std::all_of(characters, characters + length, [](mono_unichar2 c) { return c < 128; }))
    {
        char buffer[256];
        for (int i = 0; i < length; i++)
            buffer[i] = char(characters[i]);
        buffer[length] = 0;
        return FastPropertyName(buffer).index;
    }
    char* utf8 = mono_string_to_utf8(name);
    const int id = FastPropertyName(utf8).index;
    // Mono allocates the converted string and the caller must release it with mono_free. The index
    // is read out before that.
    mono_free(utf8);
    return id;
}

// Drops one reference and deletes the block when the count reaches zero: from 2 to 1 it stays,
// from 1 to 0 it goes. Null is accepted, which lets DestroyBlock run on a wrapper that is already
// cleared.
void ReleasePropertyBlock(ScriptingPropertyBlock* block)
{
    if (block == nullptr)
        return;
    // The outcome is carried out of the locked scope because the mutex is a member of the block.
    // Deleting inside it would destroy a held mutex, and the guard would then unlock freed memory.
    bool last = false;
    {
        std::lock_guard<std::mutex> lock(block->mutex);
        last = --block->references == 0;
    }
    if (last)
        delete block;
}

// Takes the channels as an argument and does not look at the recorded pass, so native callers
// outside these bindings can use it with assignments of their own.
void DrawMeshNow(const ChannelAssigns& channels, Mesh& mesh, const Matrix4x4f& matrix, int subMeshIndex)
{
    DrawUtil::DrawMesh(channels, mesh, matrix, subMeshIndex);
}

// Ties the managed names to the functions above. A binding missing here leaves the managed method
// without an implementation when a script calls it.
void RegisterOrvexEngineGraphicsBindings()
{
    RegisterBindingFunction("OrvexEngine.Screen::get_width", Screen_get_width);
    RegisterBindingFunction("OrvexEngine.Screen::get_height", Screen_get_height);
    RegisterBindingFunction("OrvexEngine.RenderTexture::Internal_GetWidth", RenderTexture_Internal_GetWidth);
    RegisterBindingFunction("OrvexEngine.RenderTexture::Internal_GetHeight", RenderTexture_Internal_GetHeight);
    RegisterBindingFunction("OrvexEngine.Texture::Internal_GetWidth", Texture_Internal_GetWidth);
    RegisterBindingFunction("OrvexEngine.Texture::Internal_GetHeight", Texture_Internal_GetHeight);
    RegisterBindingFunction("OrvexEngine.Texture2D::Internal_Create", Texture2D_Internal_Create);
    RegisterBindingFunction("OrvexEngine.Texture2D::LoadImage", Texture2D_LoadImage);
    RegisterBindingFunction("OrvexEngine.Shader::Find", Shader_Find);
    RegisterBindingFunction("OrvexEngine.Material::Internal_CreateWithShader", Material_Internal_CreateWithShader);
    RegisterBindingFunction("OrvexEngine.Material::Internal_CreateWithMaterial", Material_Internal_CreateWithMaterial);
    RegisterBindingFunction("OrvexEngine.Material::get_shader", Material_get_shader);
    RegisterBindingFunction("OrvexEngine.Material::set_shader", Material_set_shader);
    RegisterBindingFunction("OrvexEngine.Material::SetPass", Material_SetPass);
    RegisterBindingFunction("OrvexEngine.Material::SetFloat", Material_SetFloat);
    RegisterBindingFunction("OrvexEngine.Material::GetColor", Material_GetColor);
    RegisterBindingFunction("OrvexEngine.Material::INTERNAL_CALL_SetColor", Material_INTERNAL_CALL_SetColor);
    RegisterBindingFunction("OrvexEngine.Material::GetTexture", Material_GetTexture);
    RegisterBindingFunction("OrvexEngine.Material::SetTexture", Material_SetTexture);
    RegisterBindingFunction("OrvexEngine.Material::INTERNAL_CALL_SetTextureScale", Material_INTERNAL_CALL_SetTextureScale);
    RegisterBindingFunction("OrvexEngine.Material::INTERNAL_CALL_SetTextureOffset", Material_INTERNAL_CALL_SetTextureOffset);
    RegisterBindingFunction("OrvexEngine.MaterialPropertyBlock::DestroyBlock", MaterialPropertyBlock_DestroyBlock);
    RegisterBindingFunction("OrvexEngine.Renderer::get_material", Renderer_get_material);
    RegisterBindingFunction("OrvexEngine.Renderer::set_material", Renderer_set_material);
    RegisterBindingFunction("OrvexEngine.Renderer::get_sharedMaterial", Renderer_get_sharedMaterial);
    RegisterBindingFunction("OrvexEngine.Renderer::get_sharedMaterials", Renderer_get_sharedMaterials);
    RegisterBindingFunction("OrvexEngine.Renderer::set_sharedMaterials", Renderer_set_sharedMaterials);
    // Shares the setter of sharedMaterials: assigning an array stores the given references in both
    // cases, with no copies made by this binding.
    RegisterBindingFunction("OrvexEngine.Renderer::set_materials", Renderer_set_sharedMaterials);
    RegisterBindingFunction("OrvexEngine.MeshFilter::get_mesh", MeshFilter_get_mesh);
    RegisterBindingFunction("OrvexEngine.MeshFilter::set_mesh", MeshFilter_set_mesh);
    RegisterBindingFunction("OrvexEngine.GUIText::set_text", GUIText_set_text);
    RegisterBindingFunction("OrvexEngine.GUIText::get_material", GUIText_get_material);
    RegisterBindingFunction("OrvexEngine.Graphics::DrawTexture", Graphics_DrawTexture);
    RegisterBindingFunction("OrvexEngine.Graphics::INTERNAL_CALL_Internal_DrawMeshNow2", Graphics_INTERNAL_CALL_Internal_DrawMeshNow2);
    RegisterBindingFunction("OrvexEngine.Graphics::Internal_DrawMeshMatrix", Graphics_Internal_DrawMeshMatrix);
}

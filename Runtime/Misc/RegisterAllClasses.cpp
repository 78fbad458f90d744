/*
 * Registers the classes named by PLAYER_CLASS_LIST and publishes a table that describes the same
 * list. Both come from expanding that one macro, so they cover the same classes in the same order.
 * A class whose definition was included gets registered; one that is only forward declared keeps
 * its row in the table, marked as not built, and is skipped at registration. The choice is made at
 * compile time by testing whether sizeof works on the type, which is why the includes and forward
 * declarations must come before the templates.
 */
#include "Runtime/Misc/PlayerClassList.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/NotificationManager.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PreloadData.h"
#include "Runtime/Misc/ProjectSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/TextAsset.h"

// Classes that later areas add join the list once their header is there. The
// build passes a digest of the headers present, so that a cached object of
// this file is not reused after one appears.
#if __has_include("Runtime/Camera/Camera.h")
#include "Runtime/Camera/Camera.h"
#endif
#if __has_include("Runtime/Shaders/Material.h")
#include "Runtime/Shaders/Material.h"
#endif
#if __has_include("Runtime/Filters/Mesh/MeshRenderer.h")
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#endif
#if __has_include("Runtime/Filters/Renderer.h")
#include "Runtime/Filters/Renderer.h"
#endif
#if __has_include("Runtime/Graphics/Texture.h")
#include "Runtime/Graphics/Texture.h"
#endif
#if __has_include("Runtime/Graphics/Texture2D.h")
#include "Runtime/Graphics/Texture2D.h"
#endif
#if __has_include("Runtime/Camera/Scene.h")
#include "Runtime/Camera/Scene.h"
#endif
#if __has_include("Runtime/Filters/Mesh/MeshFilter.h")
#include "Runtime/Filters/Mesh/MeshFilter.h"
#endif
#if __has_include("Runtime/Filters/Mesh/Mesh.h")
#include "Runtime/Filters/Mesh/Mesh.h"
#endif
#if __has_include("Runtime/Shaders/Shader.h")
#include "Runtime/Shaders/Shader.h"
#endif
#if __has_include("Runtime/Dynamics/Rigidbody.h")
#include "Runtime/Dynamics/Rigidbody.h"
#endif
#if __has_include("Runtime/Dynamics/Collider.h")
#include "Runtime/Dynamics/Collider.h"
#endif
#if __has_include("Runtime/Dynamics/BoxCollider.h")
#include "Runtime/Dynamics/BoxCollider.h"
#endif
#if __has_include("Runtime/Audio/AudioListener.h")
#include "Runtime/Audio/AudioListener.h"
#endif
#if __has_include("Runtime/Audio/AudioClip.h")
#include "Runtime/Audio/AudioClip.h"
#endif
#if __has_include("Runtime/Camera/RenderLayers/GUILayer.h")
#include "Runtime/Camera/RenderLayers/GUILayer.h"
#endif
#if __has_include("Runtime/Camera/RenderSettings.h")
#include "Runtime/Camera/RenderSettings.h"
#endif
#if __has_include("Runtime/Camera/HaloManager.h")
#include "Runtime/Camera/HaloManager.h"
#endif
#if __has_include("Runtime/Camera/RenderLayers/GUIText.h")
#include "Runtime/Camera/RenderLayers/GUIText.h"
#endif
#if __has_include("Runtime/Camera/RenderLayers/GUIElement.h")
#include "Runtime/Camera/RenderLayers/GUIElement.h"
#endif
#if __has_include("Runtime/Graphics/LightmapSettings.h")
#include "Runtime/Graphics/LightmapSettings.h"
#endif
#if __has_include("Runtime/Audio/AudioBehaviour.h")
#include "Runtime/Audio/AudioBehaviour.h"
#endif
#if __has_include("Runtime/NavMesh/NavMeshSettings.h")
#include "Runtime/NavMesh/NavMeshSettings.h"
#endif
#if __has_include("Runtime/Graphics/ParticleSystem/ParticleSystem.h")
#include "Runtime/Graphics/ParticleSystem/ParticleSystem.h"
#endif
#if __has_include("Runtime/Graphics/ParticleSystem/ParticleSystemRenderer.h")
#include "Runtime/Graphics/ParticleSystem/ParticleSystemRenderer.h"
#endif
#if __has_include("Runtime/Graphics/CubemapTexture.h")
#include "Runtime/Graphics/CubemapTexture.h"
#endif
#if __has_include("Runtime/Camera/LODGroup.h")
#include "Runtime/Camera/LODGroup.h"
#endif
#if __has_include("Runtime/Dynamics/PhysicsManager.h")
#include "Runtime/Dynamics/PhysicsManager.h"
#endif
#if __has_include("Runtime/Graphics/RenderTexture.h")
#include "Runtime/Graphics/RenderTexture.h"
#endif
#if __has_include("Runtime/Audio/AudioManager.h")
#include "Runtime/Audio/AudioManager.h"
#endif
#if __has_include("Runtime/Camera/RenderManager.h")
#include "Runtime/Camera/RenderManager.h"
#endif
#if __has_include("Runtime/Animation/AnimationManager.h")
#include "Runtime/Animation/AnimationManager.h"
#endif
#if __has_include("Runtime/Shaders/ScriptMapper.h")
#include "Runtime/Shaders/ScriptMapper.h"
#endif
#if __has_include("Runtime/NavMesh/NavMeshLayers.h")
#include "Runtime/NavMesh/NavMeshLayers.h"
#endif
#if __has_include("Runtime/Network/MasterServerInterface.h")
#include "Runtime/Network/MasterServerInterface.h"
#endif
#if __has_include("Runtime/Animation/Animation.h")
#include "Runtime/Animation/Animation.h"
#endif
#if __has_include("Runtime/Animation/AnimationClip.h")
#include "Runtime/Animation/AnimationClip.h"
#endif
#if __has_include("Runtime/Audio/AudioSource.h")
#include "Runtime/Audio/AudioSource.h"
#endif
#if __has_include("Runtime/Dynamics/CharacterController.h")
#include "Runtime/Dynamics/CharacterController.h"
#endif
#if __has_include("Runtime/Dynamics/ConstantForce.h")
#include "Runtime/Dynamics/ConstantForce.h"
#endif
#if __has_include("Runtime/Filters/Misc/Font.h")
#include "Runtime/Filters/Misc/Font.h"
#endif
#if __has_include("Runtime/Camera/RenderLayers/GUITexture.h")
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#endif
#if __has_include("Runtime/Camera/RenderLayers/GUIText.h")
#include "Runtime/Camera/RenderLayers/GUIText.h"
#endif
#if __has_include("Runtime/Dynamics/HingeJoint.h")
#include "Runtime/Dynamics/HingeJoint.h"
#endif
#if __has_include("Runtime/Dynamics/Joint.h")
#include "Runtime/Dynamics/Joint.h"
#endif
#if __has_include("Runtime/Camera/Light.h")
#include "Runtime/Camera/Light.h"
#endif
#if __has_include("Runtime/Network/NetworkView.h")
#include "Runtime/Network/NetworkView.h"
#endif
#if __has_include("Runtime/Filters/Particles/ParticleEmitter.h")
#include "Runtime/Filters/Particles/ParticleEmitter.h"
#endif
#if __has_include("Runtime/Network/NetworkManager.h")
#include "Runtime/Network/NetworkManager.h"
#endif

// A class of the list that this build lacks stays an incomplete type.
class Camera;
// Declaring a class again after its header was included changes nothing, so these lines need no
// conditions of their own. A listed name with neither a header nor a declaration would not
// compile.
class Material;
class MeshRenderer;
class Renderer;
class Texture;
class Texture2D;
class Scene;
class MeshFilter;
class Mesh;
class Shader;
class Rigidbody;
class Collider;
class BoxCollider;
class AudioListener;
class AudioClip;
class GUILayer;
class RenderSettings;
class HaloManager;
class GUIText;
class GUIElement;
class LightmapSettings;
class AudioBehaviour;
class NavMeshSettings;
class ParticleSystem;
class ParticleSystemRenderer;
class Cubemap;
class LODGroup;
class PhysicsManager;
class RenderTexture;
class AudioManager;
class RenderManager;
class AnimationManager;
class ScriptMapper;
class NavMeshLayers;
class MasterServerInterface;
class Animation;
class AnimationClip;
class AudioSource;
class CharacterController;
class ConstantForce;
class Font;
class GUITexture;
class HingeJoint;
class Joint;
class Light;
class NetworkView;
class ParticleEmitter;
class NetworkManager;
namespace
{
// False for a type that is only declared: sizeof on an incomplete type is invalid, and the
// requires expression turns that into false. An abstract class still counts as built, since it has
// a size. The answer is fixed when first used for a T, so a header included further down would
// come too late.
template<class T>
constexpr bool IsBuilt = requires { sizeof(T); };

// Both functions must be callable without an object; a class with just one of them counts as
// having none. Inherited ones count too, because lookup through T finds them.
template<class T>
constexpr bool HasClassCallbacks = requires {
    T::InitializeClass();
    T::CleanupClass();
};

template<class T>
void RegisterListedClass()
{
    // The body is dropped for a missing class, so the registration templates are not instantiated
    // with an incomplete type. If Light is only declared, RegisterListedClass<Light>() is an empty
    // function.
    if constexpr (IsBuilt<T>)
    {
        // Decided from the members of T, not from the INIT column of the list, so adding or
        // removing the pair of callbacks is enough to switch the form of registration.
        if constexpr (HasClassCallbacks<T>)
            RegisterClassWithCallbacks<T>();
        else
            RegisterClass<T>();
    }
}

// Lets the table ask about callbacks for any listed class: a type that isn't built answers false
// before its members are looked at.
template<class T>
constexpr bool CodeHasInitialize()
{
    if constexpr (IsBuilt<T>)
        return HasClassCallbacks<T>;
    else
        return false;
}

// Turns one list row into one initializer, whose order must match the fields of PlayerClassEntry.
// The first five values come from the list, with the name made a string; the last two are worked
// out from the code, so the declared INIT can be compared with what the class really has.
#define PLAYER_CLASS_ENTRY(NAME, ID, BASE, ABSTRACT, INIT) { #NAME, ID, BASE, ABSTRACT, INIT, IsBuilt<NAME>, CodeHasInitialize<NAME>() },
// The list sets the size. A class missing from the build still takes up a row, so positions don't
// shift when a header is absent.
const PlayerClassEntry kEntries[] = { PLAYER_CLASS_LIST(PLAYER_CLASS_ENTRY) };
#undef PLAYER_CLASS_ENTRY
}

// Hands out static storage that the caller must not free. The count is written unconditionally, so
// the pointer has to refer to an int.
const PlayerClassEntry* GetPlayerClassEntries(int* count)
{
    *count = static_cast<int>(sizeof(kEntries) / sizeof(kEntries[0]));
    return kEntries;
}

void RegisterAllClassesList()
{
    // Runs ahead of the registrations, so the limit is set before the first class arrives.
    RegisterMaximumClassID(kPlayerMaximumClassID);
// Needs all five parameters to fit the rows of the list, though only NAME is used: registration is
// given nothing but the type.
#define PLAYER_CLASS_REGISTRATION(NAME, ID, BASE, ABSTRACT, INIT) RegisterListedClass<NAME>();
    PLAYER_CLASS_LIST(PLAYER_CLASS_REGISTRATION)
#undef PLAYER_CLASS_REGISTRATION
}

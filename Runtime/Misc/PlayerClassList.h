/*
 * Holds the engine's class hierarchy as one table that other code expands with a macro of its own.
 * PLAYER_CLASS_LIST takes the name of a five-parameter macro and applies it to each row; nothing
 * separates the rows, so that macro must supply any comma or semicolon it needs. PlayerClassEntry
 * carries the same row as run-time data, joined by two facts about the build. Rows are not sorted
 * by class ID, and a derived class may come before its base: GameObject, whose base is 18,
 * precedes EditorExtension, so a walk in order can't count on having met the base.
 */
#pragma once
// The classes of the player, in registration order:
// PLAYER_CLASS(class, class ID, base class ID, abstract, has initialise and clean-up functions)
// RegisterAllClasses.cpp turns each into its registration; its tests compare
// every row with the class's own static facts.

#define PLAYER_CLASS_LIST(PLAYER_CLASS) \
    PLAYER_CLASS(GameObject, 1, 18, false, false) \
    PLAYER_CLASS(Component, 2, 18, false, false) \
    PLAYER_CLASS(LevelGameManager, 3, 9, true, false) \
    PLAYER_CLASS(Transform, 4, 2, false, false) \
    PLAYER_CLASS(Behaviour, 8, 2, true, true) \
    PLAYER_CLASS(GameManager, 9, 0, true, false) \
    PLAYER_CLASS(EditorExtension, 18, 0, false, false) \
    PLAYER_CLASS(Camera, 20, 8, false, true) \
    PLAYER_CLASS(Material, 21, 130, false, false) \
    PLAYER_CLASS(MeshRenderer, 23, 25, false, true) \
    PLAYER_CLASS(Renderer, 25, 2, true, true) \
    PLAYER_CLASS(Texture, 27, 130, true, false) \
    PLAYER_CLASS(Texture2D, 28, 27, false, false) \
    PLAYER_CLASS(Scene, 29, 3, false, false) \
    PLAYER_CLASS(MeshFilter, 33, 2, false, true) \
    PLAYER_CLASS(Mesh, 43, 130, false, false) \
    PLAYER_CLASS(Shader, 48, 49, false, false) \
    PLAYER_CLASS(TextAsset, 49, 130, false, false) \
    PLAYER_CLASS(Rigidbody, 54, 2, false, true) \
    PLAYER_CLASS(Collider, 56, 2, true, true) \
    PLAYER_CLASS(BoxCollider, 65, 56, false, false) \
    PLAYER_CLASS(AudioListener, 81, 180, false, true) \
    PLAYER_CLASS(AudioClip, 83, 130, false, true) \
    PLAYER_CLASS(GUILayer, 92, 8, false, true) \
    PLAYER_CLASS(RenderSettings, 104, 3, false, true) \
    PLAYER_CLASS(MonoBehaviour, 114, 8, false, true) \
    PLAYER_CLASS(MonoScript, 115, 49, false, false) \
    PLAYER_CLASS(HaloManager, 127, 3, false, false) \
    PLAYER_CLASS(NamedObject, 130, 18, true, false) \
    PLAYER_CLASS(GUIText, 132, 133, false, false) \
    PLAYER_CLASS(GUIElement, 133, 8, true, false) \
    PLAYER_CLASS(LightmapSettings, 157, 3, false, false) \
    PLAYER_CLASS(AudioBehaviour, 180, 8, true, false) \
    PLAYER_CLASS(NavMeshSettings, 196, 3, false, true) \
    PLAYER_CLASS(ParticleSystem, 198, 2, false, true) \
    PLAYER_CLASS(ParticleSystemRenderer, 199, 25, false, false) \
    PLAYER_CLASS(PreloadData, 150, 130, false, false) \
    PLAYER_CLASS(Cubemap, 89, 28, false, false) \
    PLAYER_CLASS(LODGroup, 205, 2, false, true) \
    PLAYER_CLASS(PhysicsManager, 55, 6, false, true) \
    PLAYER_CLASS(RenderTexture, 84, 27, false, false) \
    PLAYER_CLASS(TimeManager, 5, 6, false, false) \
    PLAYER_CLASS(AudioManager, 11, 6, false, true) \
    PLAYER_CLASS(InputManager, 13, 6, false, false) \
    PLAYER_CLASS(RenderManager, 30, 6, false, false) \
    PLAYER_CLASS(QualitySettings, 47, 6, false, true) \
    PLAYER_CLASS(NotificationManager, 52, 6, false, false) \
    PLAYER_CLASS(AnimationManager, 71, 6, false, false) \
    PLAYER_CLASS(TagManager, 78, 6, false, false) \
    PLAYER_CLASS(ScriptMapper, 94, 6, false, false) \
    PLAYER_CLASS(DelayedCallManager, 98, 6, false, false) \
    PLAYER_CLASS(MonoManager, 116, 6, false, false) \
    PLAYER_CLASS(NavMeshLayers, 126, 6, false, false) \
    PLAYER_CLASS(PlayerSettings, 129, 6, false, true) \
    PLAYER_CLASS(BuildSettings, 141, 6, false, false) \
    PLAYER_CLASS(ResourceManager, 147, 6, false, false) \
    PLAYER_CLASS(MasterServerInterface, 155, 6, false, false) \
    PLAYER_CLASS(Animation, 111, 8, false, true) \
    PLAYER_CLASS(AnimationClip, 74, 130, false, true) \
    PLAYER_CLASS(AssetBundle, 142, 130, false, false) \
    PLAYER_CLASS(AudioSource, 82, 180, false, true) \
    PLAYER_CLASS(CharacterController, 143, 56, false, false) \
    PLAYER_CLASS(ConstantForce, 75, 8, false, false) \
    PLAYER_CLASS(Font, 128, 130, false, false) \
    PLAYER_CLASS(GUITexture, 131, 133, false, true) \
    PLAYER_CLASS(HingeJoint, 59, 57, false, false) \
    PLAYER_CLASS(Joint, 57, 2, true, false) \
    PLAYER_CLASS(Light, 108, 8, false, true) \
    PLAYER_CLASS(NetworkView, 148, 8, false, true) \
    PLAYER_CLASS(ParticleEmitter, 88, 2, true, false) \
    PLAYER_CLASS(NetworkManager, 149, 6, false, true)


// The first five fields mirror the five columns of a row; the last two describe the code that was
// built, so what the list claims can be held against what the class has.
struct PlayerClassEntry
{
    const char* name;
    int classID;
    // Links rows into a tree by ID, not by position: Camera (20) leads to Behaviour (8), Component
    // (2), EditorExtension (18) and then 0, which has no row. ID 6, the base of PhysicsManager and
    // others, has no row either, so a search for a base must cope with finding none.
    int baseClassID;
    // Independent of hasInitialize: Behaviour and Renderer are abstract and still have the
    // functions, while Texture is abstract without them.
    bool isAbstract;
    // The list's own claim, copied from the row's last column.
    bool hasInitialize;
    // Whether the class is part of this build, and whether its code has the
    // initialise and clean-up functions.
    bool isBuilt;
    // The counterpart of hasInitialize taken from the code; for a built class, a difference
    // between the two means the row is out of step with the class.
    bool codeHasInitialize;
};

// The entries in registration order.
const PlayerClassEntry* GetPlayerClassEntries(int* count);

// Registers the callbacks of every built class of the list; the registry
// runs them later (Object::InitializeAllClasses).
void RegisterAllClassesList();

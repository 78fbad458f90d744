#pragma once
// Scenes built by scripts for the writing tools: the tool process runs the managed runtime
// over a bundle's assemblies, a static builder method makes game objects and components
// through the managed API and sets their fields, and the hierarchy it returns is written
// with the script fields of every live script component (the engine's own write transfer).
//
// Builders are plain C#: `public static GameObject Build()` (one root) or
// `public static GameObject[] Build()` (several). Their scripts do not wake here (no Awake,
// OnEnable or Start): what is stored is what the builder set, and the scripts wake once, in
// the player that loads the stored objects.

#include <string>
#include <vector>

class GameObject;
class MonoScript;
class Object;

// Registers and initialises every class of the player, its messages, tags and layers: the
// object model a writing tool makes its objects in.
void InitializeWritingObjectModel();

struct ManagedWritingOptions
{
    // The bundle's data folder: the assemblies and class libraries are in its "Managed".
    std::string dataFolder;
    // The Mono manager's list as the player has it: the engine, the editor slot, then the scripts.
    std::vector<std::string> assemblyNames;
    int screenWidth = 640;
    int screenHeight = 960;
};

// Once per process, after the object model is initialised. The engine's current folder becomes
// the data folder (relative paths of later file operations resolve against it). Global managers that
// no one installed are made fresh (not woken) so that the managed API finds them; a caller
// that wants its own resource table installs it before or after. False with the reason.
bool StartManagedWriting(const ManagedWritingOptions& options, std::string& error);
bool IsManagedWritingStarted();
// Every Mono manager takes the manager slot when it is made, also one made only to be written
// into a file; builders and writes need the running one. Puts it back (nothing before the start).
void ReinstateWritingMonoManager();

// Loads an assembly of builders that the data folder does not hold (a tool's own, by its path)
// into the running runtime, where the builders below find its classes. False with the reason.
bool LoadBuilderAssembly(const std::string& path, std::string& error);

// Runs `Class.Method` ("Namespace.Class" or "Class", from any loaded script assembly) and
// adds the game objects it returns to `roots`. An exception, a missing method or a null
// root fails with the reason.
bool RunSceneBuilder(const std::string& className, const std::string& method, std::vector<GameObject*>& roots,
                     std::string& error);

// The same for a builder of other engine objects (a scriptable object with the assets it
// refers to, say): `public static Object Build()` or `public static Object[] Build()`.
bool RunObjectBuilder(const std::string& className, const std::string& method, std::vector<Object*>& objects,
                      std::string& error);

// What is stored with the roots: each game object, parents before children, followed by its
// components in their order. Objects flagged DontSave are left out with everything below them.
std::vector<Object*> CollectSceneHierarchy(const std::vector<GameObject*>& roots);

// The script assets that the collected script components run, once each, in first-use order,
// each named by its assembly's file name as the player's Mono manager lists them.
std::vector<MonoScript*> CollectSceneScripts(const std::vector<Object*>& objects);

// Gives each script component among the objects that has no managed instance an instance of its
// script's class, made as the player makes one (the constructor runs, nothing wakes), so that the
// write stores every serialized field of the class with a new instance's values. Components
// whose class is not in the loaded assemblies (or when the runtime does not run) stay without;
// their scripts are added to `unresolved`, once each.
void InstantiateScriptComponents(const std::vector<Object*>& objects, std::vector<MonoScript*>& unresolved);

using System.Collections;
using OrvexEngine;
using tessmar.events;

namespace tessmar
{
    // Loads the sound manager's clips by name from a folder of the data folder, as local
    // file requests; installs itself as the manager's clip source when it starts.
    public class SwfSoundLoader : MonoBehaviour, SwfSoundClipSource
    {
        public const string Scheme = "file://";
        public const string Extension = ".wav";
        public const string DesktopPrefix = "/..";
        const int DesktopPlatform = 1;

        public string folder = "/Sounds/";
        public string editorFolder = "/Sounds/";
        public string statusText = "No sound requested";

        public virtual SoundLoadHandle Load(string name)
        {
            SwfSoundManager manager = SwfSoundManager.Instance;
            SoundLoadHandle handle;
            if (manager != null && name != null && manager.clipCache.TryGetValue(name, out handle))
                return handle;
            handle = new SoundLoadHandle();
            StartCoroutine(LoadRoutine(name, handle));
            return handle;
        }

        public IEnumerator LoadRoutine(string name, SoundLoadHandle handle)
        {
            WWW request = null;
            if (IsPlainName(name))
            {
                string path = Application.isEditor ? editorFolder : folder;
                if ((int)Application.platform == DesktopPlatform)
                    path = DesktopPrefix + path;
                string address = Scheme + Application.dataPath + path + name + Extension;
                statusText = address;
                request = new WWW(address);
                yield return request;
                if (request.error != null)
                    Debug.LogError("Sound '" + name + "' did not load: " + request.error);
                handle.clip = request.audioClip;
                if (handle.clip != null)
                    handle.clip.name = name;
            }
            else
            {
                // Completes on the next frame, after the caller has added its listeners.
                Debug.LogError("Sound '" + name + "' refused: a sound name is a plain relative name");
                yield return null;
            }
            handle.Dispatch(new CEvent(CEvent.loadCompleted));
        }

        // No parent steps, escapes, drive or scheme marks, or backslashes.
        public static bool IsPlainName(string name)
        {
            if (string.IsNullOrEmpty(name) || name.IndexOf('%') >= 0 || name.IndexOf(':') >= 0 || name.IndexOf('\\') >= 0)
                return false;
            foreach (string part in name.Split('/'))
                if (part == "..")
                    return false;
            return true;
        }

        void Start() { SwfSoundManager.clipSourceOverride = this; }

        void OnGUI() { GUI.Label(new Rect(0, 0, 1000, 20), statusText); }
    }
}

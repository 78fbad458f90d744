using OrvexEngine;
using tessmar.swf;

namespace tessmar
{
    // Placed once in a scene: clears the library's caches, points the default asset
    // source at prepared assets, sets the debug flags and path variant, and preloads movies.
    public class SwfLibrarySettings : MonoBehaviour
    {
        public string[] preloadMovies;
        public string[] extraPreloadMovies;
        public string pathVariant;
        public SwfAssetEntry[] assetEntries;
        public int debugFlags;
        public bool resetCaches = true;

        public static SwfLibrarySettings instance;
        public static bool constructed;
        public static bool initialised;
        public static bool warned;
        public static bool applied;

        static SwfLibrarySettings()
        {
            constructed = false;
            initialised = false;
            warned = false;
            applied = false;
        }

        public SwfLibrarySettings() { constructed = true; }

        // Before the other library components of the scene start.
        void Awake()
        {
            instance = this;
            if (resetCaches)
            {
                Debug.Log("Resetting movie caches.");
                SwfTimelineClip.ResetMovies();
                if (SwfMaterialCache.instance != null)
                    SwfMaterialCache.instance.ReleaseAll();
                Resources.UnloadUnusedAssets();
            }
            ApplySourceSetting();
            SwfTimelineClip.debugFlags = debugFlags;
            if (!string.IsNullOrEmpty(pathVariant))
                SwfTimelineClip.pathVariant = pathVariant;
            Preload(preloadMovies);
            Preload(extraPreloadMovies);
            initialised = true;
        }

        static void Preload(string[] names)
        {
            if (names == null)
                return;
            foreach (string name in names)
                if (!string.IsNullOrEmpty(name))
                    SwfTimelineClip.PreloadMovie(name);
        }

        public void ApplySourceSetting()
        {
            if (assetEntries == null || assetEntries.Length == 0)
                return;
            SwfMovieSource source = (SwfMovieSource)SwfTimelineClip.defaultSource;
            source.useEntries = true;
            source.entries = assetEntries;
        }

        // Warns once when a settings component exists but has not started yet.
        public static void EnsureApplied()
        {
            if (!constructed || initialised || warned)
                return;
            warned = true;
            Debug.LogWarning("Movie library settings exist but have not started yet");
            if (!applied && instance != null)
            {
                applied = true;
                instance.ApplySourceSetting();
            }
        }

        public static SwfLibrarySettings Find()
        {
            return Object.FindFirstObjectOfType(typeof(SwfLibrarySettings)) as SwfLibrarySettings;
        }
    }
}

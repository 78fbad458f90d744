using System.Collections.Generic;
using OrvexEngine;
using tessmar.display;
using tessmar.swf;

namespace tessmar
{
    // Shows one symbol of a movie as a baked mesh animation: the clip is recorded once at
    // start-up (or taken from the class-wide cache) and then only stepped through.
    public class SwfBakedClipBehaviour : MonoBehaviour
    {
        public string movieName;
        public string symbolName;
        public SwfBakedMeshHelper meshHelper;
        public SwfRootClip rootClip;
        public MeshFilter meshFilter;
        public MeshRenderer meshRenderer;
        public int firstFrame;
        public int frameRate = 30;
        public bool storeInCache = true;
        public bool bakeOnStart = true;
        public bool playOnStart = true;
        public bool loop = true;
        public Vector2 stageScale;
        public Vector2 clipOffset;
        public bool keepUpright;
        public double lastFrameTime;
        public double frameInterval;

        public static Vector2 defaultScale;
        // Baked data by movie and symbol, shared by every component that shows them.
        public static Dictionary<string, SwfBakedMeshHelper> bakedCache;

        static SwfBakedClipBehaviour()
        {
            defaultScale = new Vector2(0.01f, 0.01f);
            bakedCache = new Dictionary<string, SwfBakedMeshHelper>();
        }

        public virtual Vector2 DefaultScale() { return defaultScale; }

        // Joined as a movie reference is, so that different pairs cannot meet in one key.
        public static string CacheKey(string movie, string symbol)
        {
            return movie + SwfFormatNames.ReferenceSeparator + symbol;
        }

        void Start() { SetUp(); }

        public void SetUp()
        {
            frameInterval = 1.0 / (float)frameRate;
            SwfStageParts.FindMeshComponents(gameObject, out meshFilter, out meshRenderer);
            meshHelper = new SwfBakedMeshHelper();
            if (string.IsNullOrEmpty(movieName) || string.IsNullOrEmpty(symbolName) || !bakeOnStart)
                return;
            string key = CacheKey(movieName, symbolName);
            if (UseCached(key) == null)
            {
                Bake();
                if (storeInCache)
                    bakedCache[key] = meshHelper;
            }
            if (playOnStart)
                meshHelper.Play(symbolName);
            meshHelper.loop = loop;
        }

        void Bake()
        {
            if (stageScale.x == 0 && stageScale.y == 0)
                stageScale = DefaultScale();
            DisplayStage stage = SwfStageParts.NewStage(stageScale, keepUpright);
            stage.owner = this;
            SwfMovieReference reference = new SwfMovieReference(null);
            reference.movieName = movieName;
            reference.symbolName = symbolName;
            rootClip = new SwfRootClip(reference);
            stage.AttachChild(rootClip);
            rootClip.x = clipOffset.x;
            rootClip.y = clipOffset.y;
            meshHelper.Bake(symbolName, stage, rootClip, firstFrame == 0 ? 1 : firstFrame, -1);
            ShowMesh(meshHelper.material);
        }

        void ShowMesh(Material material)
        {
            meshFilter.mesh = meshHelper.BuildMesh();
            meshRenderer.material = material;
        }

        // The cached frames, animations and names are shared by reference; the mesh is this component's.
        public SwfBakedMeshHelper UseCached(string key)
        {
            SwfBakedMeshHelper cached;
            if (!bakedCache.TryGetValue(key, out cached))
                return null;
            meshHelper.frames = cached.frames;
            meshHelper.animations = cached.animations;
            meshHelper.animationIndexByName = cached.animationIndexByName;
            meshHelper.triangles = cached.triangles;
            meshHelper.maxVertexCount = cached.maxVertexCount;
            meshHelper.material = cached.material;
            ShowMesh(cached.material);
            return meshHelper;
        }

        public void Store(string key)
        {
            ShowMesh(meshHelper.material);
            bakedCache[key] = meshHelper;
        }

        // The helper's mesh is this component's own (a cached helper shares only its frames):
        // an engine object that nothing else holds or releases, it goes with the component.
        void OnDestroy()
        {
            if (meshHelper != null && !SwfStageParts.StillShown(this, meshFilter))
                SwfBatcherPasses.ReleaseMesh(meshHelper.mesh);
        }

        void Update()
        {
            double now = Time.realtimeSinceStartup;
            if (lastFrameTime + frameInterval < now)
            {
                meshHelper.Advance();
                lastFrameTime = now;
            }
        }
    }
}

using OrvexEngine;
using tessmar.display;
using tessmar.events;
using tessmar.swf;

namespace tessmar
{
    // A movie on its game object as the movie stage behaviour shows it, from a plain
    // component: no named states, no throttled tick, no self-removal. Set-up already
    // advances and draws the first frame.
    public class SwfLiveClipBehaviour : MonoBehaviour
    {
        public string movieName;
        public string symbolName;
        public string startLabel;
        public Camera cameraOverride;
        public SwfRootClip rootClip;
        public DisplayStage stage;
        public SwfMeshSource meshSource;
        public MeshFilter meshFilter;
        public MeshRenderer meshRenderer;
        public string loadedMovieName;
        public string loadedSymbolName;
        public CEvent frameTickEvent;
        public int startFrame;
        public bool rebuildOnlyWhenChanged;
        public bool faceCamera;
        public bool loop = true;
        public bool keepUpright;
        public Vector2 stageScale;
        public int shaderOverride;
        public int frameRate = 30;
        public Color tint = new Color(1, 1, 1, 1);
        public bool addComponents = true;
        public double lastFrameTime;
        public double frameInterval;

        public static Vector2 defaultStageScale;

        static SwfLiveClipBehaviour() { defaultStageScale = new Vector2(0.01f, 0.01f); }

        public virtual Vector2 DefaultStageScale() { return defaultStageScale; }

        public virtual void OnFrameAdvanced() {}

        void Start() { SetUpStage(); }

        public virtual void Update()
        {
            if (Application.isEditor && SwfStageParts.NamesChanged(loadedMovieName, movieName, loadedSymbolName, symbolName))
                SetUpStage();
            if (rootClip != null)
            {
                bool advanced = SwfStageParts.AdvanceIfDue(stage, frameTickEvent, addComponents, meshFilter, meshRenderer,
                                                           meshSource, frameInterval, ref lastFrameTime);
                if (!Application.isPlaying)
                    return;
                if (advanced)
                    OnFrameAdvanced();
            }
            if (faceCamera)
                SwfStageParts.Face(transform, cameraOverride);
        }

        public virtual void SetUpStage()
        {
            rebuildOnlyWhenChanged = false;
            frameTickEvent = SwfStageParts.NewTickEvent();
            if (addComponents)
                SwfStageParts.FindMeshComponents(gameObject, out meshFilter, out meshRenderer);
            meshSource = CreateMeshSource();
            if (stageScale.x == 0 && stageScale.y == 0)
                stageScale = DefaultStageScale();
            stage = SwfStageParts.NewStage(stageScale, keepUpright);
            frameInterval = 1 / (float)frameRate;
            rootClip = SwfStageParts.NewRootClip(stage, movieName, symbolName, startLabel, startFrame, loop, tint, shaderOverride);
            lastFrameTime = 0;
            loadedMovieName = movieName;
            loadedSymbolName = symbolName;
            if (Application.isEditor)
                SwfLibrarySettings.EnsureApplied();
            Update();
        }

        public void AdvanceFrame()
        {
            lastFrameTime = SwfStageParts.Advance(stage, frameTickEvent, addComponents, meshFilter, meshRenderer, meshSource);
        }

        public void LoadMovie(string name)
        {
            rootClip = SwfStageParts.ReplaceRootClip(stage, rootClip, name, out movieName, out symbolName, out startLabel);
        }

        public int currentFrame { get { return rootClip.frameIndex + 1; } }

        public void GotoFrameNumber(int number) { rootClip.GotoFrameNumber(number); }

        public float quadDepthStep
        {
            get { return ((SwfMeshBatcherAlt)meshSource).quadDepthStep; }
            set { ((SwfMeshBatcherAlt)meshSource).quadDepthStep = value; }
        }

        public float extraDepthStep
        {
            get { return ((SwfMeshBatcherAlt)meshSource).extraDepthStep; }
            set { ((SwfMeshBatcherAlt)meshSource).extraDepthStep = value; }
        }

        public Camera FindCamera() { return SwfStageParts.FindCamera(); }

        // The batcher this class's own CreateMeshSource made last (an override's source is the
        // override's to release).
        SwfMeshBatcherAlt plainBatcher;

        public virtual SwfMeshSource CreateMeshSource()
        {
            plainBatcher = (SwfMeshBatcherAlt)SwfStageParts.NewMeshSource(rebuildOnlyWhenChanged);
            return plainBatcher;
        }

        // Its mesh is an engine object that nothing else holds or releases: it goes with the component.
        void OnDestroy()
        {
            if (plainBatcher != null && !SwfStageParts.StillShown(this, meshFilter))
                plainBatcher.ReleaseMeshes();
        }

        // Scales the object so that one stage pixel is one screen pixel under an
        // orthographic camera; a screen one pixel high counts as two.
        public void FitCameraScale(Camera camera)
        {
            int half = Screen.height / 2;
            if (half < 1)
                half = 1;
            float s = (float)(camera.orthographicSize * (1.0 / (float)half));
            transform.localScale = new Vector3(s, s, s);
        }
    }
}

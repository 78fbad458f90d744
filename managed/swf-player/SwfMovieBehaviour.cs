using OrvexEngine;
using tessmar.display;
using tessmar.events;
using tessmar.swf;

namespace tessmar
{
    // Shows a movie on its game object's mesh: a stage with a root clip for the movie,
    // advanced one movie frame whenever a frame interval of real time has passed (at
    // most one per update, late frames dropped), the mesh rebuilt after each.
    public class SwfMovieBehaviour : SwfBehaviourBase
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
        public DisplayObject pointerOverObject;
        public DisplayObject lastPointerHit;
        public string loadedMovieName;
        public string loadedSymbolName;
        public CEvent frameTickEvent;
        public int startFrame;
        public bool rebuildOnlyWhenChanged;
        public bool faceCamera;
        public bool loop = true;
        public bool keepUpright;
        public Vector2 stageScale;
        public bool reloadInEditor = true;
        public int shaderOverride;
        public int frameRate = 30;
        public Color tint = new Color(1, 1, 1, 1);
        public bool removeSelf;
        public bool addComponents = true;
        public double lastFrameTime;
        public double frameInterval;
        public bool pointerWasDown;
        public Vector2 lastPointerPosition;
        public bool mouseInputEnabled = true;
        public bool touchActive;

        public static Vector2 defaultStageScale;

        // Whether the program is the editor is fixed for its run; every update asks.
        static readonly bool inEditor;

        static SwfMovieBehaviour()
        {
            defaultStageScale = new Vector2(0.01f, 0.01f);
            inEditor = Application.isEditor;
        }

        public virtual Vector2 DefaultStageScale() { return defaultStageScale; }

        public virtual void OnFrameAdvanced() {}

        public override void OnSetUp() { SetUpStage(); }

        // A set-up that the root clip's own first frame set off (a script calling back) must
        // not put back the tree that frame is being built in.
        bool settingUp;

        // The old stage and root clip are put back to new ones' state only by this class itself:
        // a derived behaviour may hold objects of the tree in fields of its own.
        bool MayReuseParts(bool ownParts)
        {
            return ownParts && !settingUp && GetType() == typeof(SwfMovieBehaviour)
                && SwfStageParts.CanReuse(stage, rootClip, pointerOverObject, lastPointerHit);
        }

        // The mesh components the last set-up found on this game object: a component's game
        // object never changes, so while both live and are still the ones in the fields, a new
        // search would find them again. A clone starts without them and searches.
        [System.NonSerialized] MeshFilter foundFilter;
        [System.NonSerialized] MeshRenderer foundRenderer;

        bool FoundMeshComponentsHold()
        {
            return (object)meshFilter == (object)foundFilter && (object)meshRenderer == (object)foundRenderer
                && foundFilter != null && foundRenderer != null;
        }

        public virtual void SetUpStage()
        {
            rebuildOnlyWhenChanged = false;
            bool ownParts = stage != null && stage.owner == this;
            frameTickEvent = ownParts ? SwfStageParts.RenewTickEvent(frameTickEvent) : SwfStageParts.NewTickEvent();
            if (addComponents && !FoundMeshComponentsHold())
            {
                SwfStageParts.FindMeshComponents(gameObject, out meshFilter, out meshRenderer);
                foundFilter = meshFilter;
                foundRenderer = meshRenderer;
            }
            if (ownParts && meshSource != null && (object)meshSource == plainBatcher)
                spareBatcher = plainBatcher;
            meshSource = CreateMeshSource();
            spareBatcher = null;
            if (stageScale.x == 0 && stageScale.y == 0)
                stageScale = DefaultStageScale();
            bool reuse = MayReuseParts(ownParts);
            bool outerSetUp = settingUp;
            settingUp = true;
            try
            {
                stage = SwfStageParts.NewStage(reuse ? stage : null, stageScale, keepUpright);
                stage.owner = this;
                frameInterval = 1 / (float)frameRate;
                rootClip = SwfStageParts.NewRootClip(stage, reuse ? rootClip : null, movieName, symbolName, startLabel, startFrame,
                                                     loop, tint, shaderOverride);
            }
            finally
            {
                settingUp = outerSetUp;
            }
            lastFrameTime = 0;
            mouseInputEnabled = Application.platform != RuntimePlatform.IPhonePlayer;
            loadedMovieName = movieName;
            loadedSymbolName = symbolName;
            if (inEditor)
                SwfLibrarySettings.EnsureApplied();
        }

        public override void UpdateStep()
        {
            if (inEditor && reloadInEditor
                && SwfStageParts.NamesChanged(loadedMovieName, movieName, loadedSymbolName, symbolName))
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
            // The flag first: asking whether the game plays has no effect and is a call.
            if (removeSelf && Application.isPlaying)
                Destroy(this);
        }

        public void AdvanceFrame()
        {
            lastFrameTime = SwfStageParts.Advance(stage, frameTickEvent, addComponents, meshFilter, meshRenderer, meshSource);
        }

        // The game's call to show another character: "movie|symbol|label".
        public void LoadMovie(string name)
        {
            rootClip = SwfStageParts.ReplaceRootClip(stage, rootClip, name, out movieName, out symbolName, out startLabel);
        }

        public int currentFrame { get { return rootClip.frameIndex + 1; } }

        public void GotoFrameNumber(int number) { rootClip.GotoFrameNumber(number); }

        public float quadDepthStep
        {
            get { return SwfStageParts.DepthStep(meshSource, false); }
            set { SwfStageParts.SetDepthStep(meshSource, false, value); }
        }

        public float extraDepthStep
        {
            get { return SwfStageParts.DepthStep(meshSource, true); }
            set { SwfStageParts.SetDepthStep(meshSource, true, value); }
        }

        public Camera FindCamera() { return SwfStageParts.FindCamera(); }

        // The batcher this class's own CreateMeshSource made last, and, during a set-up, the
        // same one offered for reuse (an override that does not call this one never sees it).
        SwfMeshBatcherAlt plainBatcher;
        SwfMeshBatcherAlt spareBatcher;

        public virtual SwfMeshSource CreateMeshSource()
        {
            plainBatcher = (SwfMeshBatcherAlt)SwfStageParts.NewMeshSource(rebuildOnlyWhenChanged, ref spareBatcher);
            return plainBatcher;
        }

        // The batcher's mesh is an engine object that nothing else holds or releases: it goes
        // with the behaviour, so every movie shown and removed (a sparkle, a collected
        // character, a room left) would otherwise leave its mesh behind for good.
        public void OnDestroy()
        {
            if (plainBatcher != null && !SwfStageParts.StillShown(this, meshFilter))
                plainBatcher.ReleaseMeshes();
        }
    }
}

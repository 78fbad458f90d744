using System.Collections.Generic;
using OrvexEngine;
using tessmar.display;
using tessmar.events;
using tessmar.swf;

namespace tessmar
{
    // A stage in screen pixels (origin top-left, y down) drawn right in front of the
    // orthographic camera on its game object, after the camera has drawn the scene.
    public class SwfStageCamera : SwfBehaviourBase, SwfPointerOwner
    {
        public SwfRootClip rootClip;
        public DisplayStage stage;
        public SwfMeshSource meshSource;
        public MeshFilter meshFilter;
        public MeshRenderer meshRenderer;
        public DisplayObject pointerOverObject;
        public DisplayObject lastPointerHit;
        public SwfMeshBatcher batcher;
        public CEvent frameTickEvent;
        public DisplayObject pressedObject;
        public List<DisplayObject> pressedChain = new List<DisplayObject>();
        public bool textInput = true;
        public bool pointerInput = true;
        public bool hoverEvents = true;
        public bool touchInput = true;
        public int frameRate = 30;
        public Vector2 stageScale = new Vector2(1, 1);
        public bool applyStageScale = true;
        public bool pollInputEveryUpdate = true;
        public bool clickOnCommonAncestor = true;
        public bool logHits;
        public bool addComponents;
        public double lastFrameTime;
        public double frameInterval;
        public bool pointerWasDown;
        public Vector2 lastPointerPosition;
        public bool mouseInputEnabled = true;
        public bool touchActive;
        public Vector3 cameraOffset;
        public bool drawDirectly = true;
        public Vector3 pixelScale;
        public float lastOrthographicSize = -1;
        public float lastScreenWidth = -1;
        public float lastScreenHeight = -1;
        public bool trackCameraSize = true;

        public static string instanceObjectName;
        static SwfStageCamera instance;

        const int MaxChain = 1024;

        static SwfStageCamera() { instanceObjectName = "Stage Camera"; }

        public static SwfStageCamera Instance()
        {
            if (!instance)
            {
                GameObject holder = GameObject.Find(instanceObjectName);
                instance = holder != null ? holder.GetComponent<SwfStageCamera>() : null;
            }
            return instance;
        }

        public override void OnSetUp() {}

        void Start() { SetUp(); }

        // The frame end: the camera on this game object has drawn the scene.
        void OnPostRender() { FrameEnd(); }

        public void SetUp()
        {
            frameTickEvent = SwfStageParts.NewTickEvent();
            if (addComponents)
                SwfStageParts.FindMeshComponents(gameObject, out meshFilter, out meshRenderer);
            batcher = new SwfMeshBatcher();
            FitToCamera();
            meshSource = batcher;
            stage = new DisplayStage();
            stage.owner = this;
            if (textInput)
                stage.inputFlags |= StageInputFlags.Text;
            rootClip = new SwfRootClip();
            stage.AttachChild(rootClip);
            frameInterval = 1 / (double)frameRate;
            lastFrameTime = 0;
            mouseInputEnabled = Application.platform != RuntimePlatform.IPhonePlayer;
            if (Application.isEditor)
                SwfLibrarySettings.EnsureApplied();
            stage.scaleX = stageScale.x;
            stage.scaleY = stageScale.y;
            Camera camera = GetComponent<Camera>();
            if (camera == null)
                Debug.LogError("The stage camera's game object has no camera");
            else if (!camera.orthographic)
                Debug.LogError("The stage camera needs an orthographic camera");
        }

        // The batcher's mesh and pool meshes are engine objects that nothing else holds or
        // releases: they go with the component.
        void OnDestroy()
        {
            if (batcher != null && !SwfStageParts.StillShown(this, meshFilter))
                batcher.ReleaseMeshes();
        }

        // One stage unit is one screen pixel; the origin sits at the view's top-left
        // corner, 100 units in front of the camera.
        public void FitToCamera()
        {
            Camera camera = GetComponent<Camera>();
            if (camera == null)
                return;
            float size = camera.orthographicSize;
            int halfHeight = Screen.height / 2;
            if (halfHeight < 1)
                halfHeight = 1;
            cameraOffset = new Vector3((float)(-(double)size * camera.aspect), size, 100);
            float s = size / (float)halfHeight;
            pixelScale.x = s;
            pixelScale.y = -s;
        }

        public override void UpdateStep()
        {
            if (pollInputEveryUpdate)
                PollInput();
            if (SwfStageParts.FrameDue(lastFrameTime, frameInterval))
            {
                if (!pollInputEveryUpdate)
                    PollInput();
                AdvanceFrame();
            }
            if (Application.isPlaying && !drawDirectly && meshSource != null)
            {
                meshSource.BuildFrom(stage);
                batcher.DrawWithInverse(transform.worldToLocalMatrix, cameraOffset, pixelScale);
            }
        }

        void PollInput()
        {
            if (textInput)
                PollTextInput();
            if (pointerInput)
                PollPointer();
        }

        public void AdvanceFrame()
        {
            lastFrameTime = SwfStageParts.Advance(stage, frameTickEvent, addComponents, meshFilter, meshRenderer, meshSource);
        }

        public void FrameEnd()
        {
            if (stage == null)
                return;
            Camera camera = GetComponent<Camera>();
            if (trackCameraSize && camera != null && camera.orthographicSize != lastOrthographicSize)
            {
                lastOrthographicSize = camera.orthographicSize;
                FitToCamera();
            }
            if ((trackCameraSize && Screen.width != lastScreenWidth) || Screen.height != lastScreenHeight)
            {
                lastScreenWidth = Screen.width;
                lastScreenHeight = Screen.height;
                FitToCamera();
                stage.stagePixelWidth = Screen.width;
                stage.stagePixelHeight = Screen.height;
                stage.Dispatch(new CEvent(CEvent.stageResized));
            }
            if (applyStageScale && (stage.scaleX != stageScale.x || stage.scaleY != stageScale.y))
            {
                stage.scaleX = stageScale.x;
                stage.scaleY = stageScale.y;
            }
            if (drawDirectly && batcher != null)
            {
                batcher.BuildFrom(stage);
                batcher.DrawWithTransform(transform.localToWorldMatrix, cameraOffset, pixelScale);
            }
        }

        public void PollPointer()
        {
            if (stage == null)
                return;
            SwfPointerInput.Poll(this, mouseInputEnabled, touchInput, ref touchActive);
            stage.pointerTarget = pointerOverObject;
        }

        public void ProcessPointer(Vector2 position, bool down)
        {
            lastPointerHit = SwfPointerInput.Sample(this, stage, position, down, false, hoverEvents, logHits, ref pointerOverObject,
                                                    ref pressedObject, ref pointerWasDown, ref lastPointerPosition);
            if (!down)
                pressedChain = null;
        }

        public void OnPointerPressed(DisplayObject hit) { pressedChain = AncestorChain(hit); }

        public void OnPointerReleased(DisplayObject pressed, DisplayObject hit, Vector2 position)
        {
            DetectClick(pressed, hit, position);
            pressedChain = null;
        }

        // A release on another object clicks the deepest object that holds both.
        public void DetectClick(DisplayObject pressed, DisplayObject current, Vector2 position)
        {
            if (pressed == current)
            {
                SwfPointerInput.Send(this, current, SwfPointerEvent.pointerClick, position);
                return;
            }
            if (!clickOnCommonAncestor)
                return;
            DisplayObject common = DeepestCommonObject(pressedChain, AncestorChain(current));
            if (common != null)
                SwfPointerInput.Send(this, common, SwfPointerEvent.pointerClick, position);
        }

        public Vector2 ScreenPointToStage(Vector2 screenPoint) { return new Vector2(screenPoint.x, Screen.height - screenPoint.y); }

        public Vector2 LastPointerPosition() { return lastPointerPosition; }

        public static List<DisplayObject> AncestorChain(DisplayObject o)
        {
            List<DisplayObject> chain = new List<DisplayObject>();
            for (DisplayObject at = o; at != null && chain.Count < MaxChain; at = at.parent)
                chain.Add(at);
            return chain;
        }

        // Both chains are turned root first; a release over an ancestor of the pressed
        // object clicks nothing, one over a descendant clicks the pressed object.
        public static DisplayObject DeepestCommonObject(List<DisplayObject> a, List<DisplayObject> b)
        {
            if (a == null || b == null)
                return null;
            a.Reverse();
            b.Reverse();
            DisplayObject common = null;
            for (int i = 0; i < a.Count; ++i)
            {
                if (i >= b.Count)
                    return null;
                if (a[i] != b[i])
                    return common;
                common = a[i];
            }
            return common;
        }

        public SwfPointerEvent MakePointerEvent(DisplayObject target, string type, Vector2 position)
        {
            return SwfPointerInput.NewPointerEvent(type, position, Vector3.zero);
        }

        public SwfPointerEvent MakeTouchPointerEvent(DisplayObject target, string type, Touch touch)
        {
            return new SwfPointerEvent(type, true, false);
        }

        public void PollTextInput() { SwfPointerInput.DeliverTypedText(stage); }

        public static string ChainText(List<DisplayObject> chain)
        {
            return chain == null ? "" : string.Join("/", chain.ConvertAll(o => o.ToString()).ToArray());
        }

        public int currentFrame { get { return rootClip.frameIndex + 1; } }

        public void GotoFrameNumber(int number) { rootClip.GotoFrameNumber(number); }
    }
}

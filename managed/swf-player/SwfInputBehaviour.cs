using OrvexEngine;
using tessmar.display;
using tessmar.events;

namespace tessmar
{
    // A movie stage in the scene that also takes pointer and typed input: screen points
    // become stage positions through a ray cast against a box collider on the game object.
    public class SwfInputBehaviour : SwfMovieBehaviour, SwfPointerOwner
    {
        public Camera rayCamera;
        public BoxCollider hitCollider;
        public DisplayObject pressedObject;
        public bool pointerInput = true;
        public bool hoverEvents = true;
        public bool touchInput = true;
        public bool textInput = true;
        public bool logHits;
        public Vector3 lastWorldHit;
        public bool lastRayHit;
        // The last screen point missed the collider: that sample is over nothing.
        bool offStage;

        public const float RayLength = 99999;

        public void SetLogHits(bool value) { logHits = value; }

        public override void Update()
        {
            base.Update();
            if (Application.isPlaying && textInput)
                PollTextInput();
        }

        public override void SetUpStage()
        {
            base.SetUpStage();
            if (textInput)
                stage.inputFlags |= StageInputFlags.Text;
        }

        public override void OnFrameAdvanced() { PollPointer(); }

        public void PollPointer()
        {
            if (!pointerInput)
                return;
            SwfPointerInput.Poll(this, mouseInputEnabled, touchInput, ref touchActive);
            stage.pointerTarget = pointerOverObject;
        }

        public void ProcessPointer(Vector2 position, bool down)
        {
            lastPointerHit = SwfPointerInput.Sample(this, stage, position, down, offStage, hoverEvents, logHits, ref pointerOverObject,
                                                    ref pressedObject, ref pointerWasDown, ref lastPointerPosition);
        }

        public void OnPointerPressed(DisplayObject hit) {}

        public void OnPointerReleased(DisplayObject pressed, DisplayObject hit, Vector2 position)
        {
            if (pressed == hit)
                SwfPointerInput.Send(this, hit, SwfPointerEvent.pointerClick, position);
        }

        public Vector2 ScreenPointToStage(Vector2 screenPoint)
        {
            Vector3 v = ScreenToStage(new Vector3(screenPoint.x, screenPoint.y, 0));
            return new Vector2(v.x, v.y);
        }

        public Vector2 LastPointerPosition() { return lastPointerPosition; }

        // The hit point in the game object's plane, z dropped; a miss gives the origin.
        public Vector3 ScreenToStage(Vector3 screenPoint)
        {
            Camera camera = rayCamera != null ? rayCamera : FindCamera();
            Ray ray = camera.ScreenPointToRay(screenPoint);
            if (hitCollider == null)
            {
                hitCollider = GetComponent<BoxCollider>();
                if (hitCollider == null)
                {
                    gameObject.AddComponent("BoxCollider");
                    hitCollider = GetComponent<BoxCollider>();
                }
            }
            RaycastHit hit;
            if (hitCollider != null && hitCollider.Raycast(ray, out hit, RayLength))
            {
                lastRayHit = true;
                offStage = false;
                lastWorldHit = hit.point;
                Vector3 v = transform.worldToLocalMatrix.MultiplyVector(hit.point - transform.position);
                v.z = 0;
                return v;
            }
            lastRayHit = false;
            offStage = true;
            return Vector3.zero;
        }

        public Vector2 MouseToStage()
        {
            Vector3 v = ScreenToStage(Input.mousePosition);
            return new Vector2(v.x, v.y);
        }

        public SwfPointerEvent MakePointerEvent(DisplayObject target, string type, Vector2 position)
        {
            return SwfPointerInput.NewPointerEvent(type, position, lastWorldHit);
        }

        public SwfPointerEvent MakeTouchPointerEvent(DisplayObject target, string type, Touch touch)
        {
            return new SwfPointerEvent(type, true, false);
        }

        // Only the stage's own listeners hear these.
        public void SendPressAtMouse() { SendAtMouse(SwfPointerEvent.pointerDown); }
        public void SendReleaseAtMouse() { SendAtMouse(SwfPointerEvent.pointerUp); }

        void SendAtMouse(string type)
        {
            SwfPointerEvent e = new SwfPointerEvent(type);
            Vector2 p = MouseToStage();
            e.pointerStageX = p.x;
            e.pointerStageY = p.y;
            stage.DispatchHere(e);
        }

        public void PollTextInput() { SwfPointerInput.DeliverTypedText(stage); }
    }
}

using OrvexEngine;
using tessmar.display;
using tessmar.events;

namespace tessmar
{
    // What a stage owner adds to the shared pointer sample: its events, its press and
    // release rules and where a screen point falls on its stage.
    public interface SwfPointerOwner
    {
        SwfPointerEvent MakePointerEvent(DisplayObject target, string type, Vector2 position);
        void OnPointerPressed(DisplayObject hit);
        void OnPointerReleased(DisplayObject pressed, DisplayObject hit, Vector2 position);
        void ProcessPointer(Vector2 position, bool down);
        Vector2 ScreenPointToStage(Vector2 screenPoint);
        Vector2 LastPointerPosition();
    }

    // Pointer and typed input of the stage owners: one sample turns into hover, press,
    // release and move events of the objects under the pointer.
    public static class SwfPointerInput
    {
        // The engine's virtual button that holds the mouse state.
        public const string PointerButton = "Fire1";

        // The mouse while no finger is down, then the first touch; a finger lifted
        // between two samples is released where it was last seen.
        public static void Poll(SwfPointerOwner owner, bool mouseInputEnabled, bool touchInput, ref bool touchActive)
        {
            int touches = Input.touchCount;
            if (mouseInputEnabled && touches == 0)
            {
                Vector3 mouse = Input.mousePosition;
                owner.ProcessPointer(owner.ScreenPointToStage(new Vector2(mouse.x, mouse.y)), Input.GetButton(PointerButton));
            }
            if (!touchInput)
                return;
            if (touches > 0)
            {
                owner.ProcessPointer(owner.ScreenPointToStage(Input.GetTouch(0).position), true);
                touchActive = true;
            }
            else if (touchActive)
            {
                owner.ProcessPointer(owner.LastPointerPosition(), false);
                touchActive = false;
            }
        }

        // One sample; `overNothing` when the position lies off the stage. Returns the hit.
        public static DisplayObject Sample(SwfPointerOwner owner, DisplayStage stage, Vector2 position, bool down, bool overNothing,
                                           bool hoverEvents, bool logHits, ref DisplayObject over, ref DisplayObject pressed,
                                           ref bool wasDown, ref Vector2 lastPosition)
        {
            stage.pointerPosition = position;
            DisplayObject hit = overNothing ? null : stage.HitTest(position.x, position.y);
            if (hit != null)
            {
                if (logHits)
                    Debug.Log("Pointer hit " + hit + " named '" + hit.name + "' while over " + over);
                bool entered = over == null;
                if (over != null && over != hit && TakesThePlaceOf(hit, over))
                {
                    if (pressed == over)
                        pressed = hit;
                    over = hit;
                }
                if (hoverEvents && over != null && over != hit)
                {
                    Send(owner, over, SwfPointerEvent.pointerOut, position);
                    entered = true;
                }
                over = hit;
                if (hoverEvents && entered)
                    Send(owner, hit, SwfPointerEvent.pointerOver, position);
                if (!wasDown && down)
                {
                    Send(owner, hit, SwfPointerEvent.pointerDown, position);
                    pressed = hit;
                    owner.OnPointerPressed(hit);
                }
                else if (!down && wasDown)
                {
                    Send(owner, hit, SwfPointerEvent.pointerUp, position);
                    owner.OnPointerReleased(pressed, hit, position);
                    pressed = null;
                }
            }
            else
            {
                if (hoverEvents && over != null)
                    Send(owner, over, SwfPointerEvent.pointerOut, position);
                over = null;
            }
            if ((position.x != lastPosition.x || position.y != lastPosition.y) && over != null)
                Send(owner, over, SwfPointerEvent.pointerMove, position);
            if (!down)
                pressed = null;
            wasDown = down;
            lastPosition = position;
            return hit;
        }

        // A clip's frame change that drops the object under the pointer and lists a new one of the
        // same name in the same parent (a button's face for its pressed frame) keeps the pointer on
        // that part: no leave and enter for a pointer that stayed, and a press on it still clicks.
        static bool TakesThePlaceOf(DisplayObject hit, DisplayObject previous)
        {
            DisplayContainer parent = previous.parent;
            return parent != null && (object)hit.parent == (object)parent && previous.name != null && previous.name == hit.name
                && !parent.Lists(previous);
        }

        public static void Send(SwfPointerOwner owner, DisplayObject target, string type, Vector2 position)
        {
            target.DispatchEvent(owner.MakePointerEvent(target, type, position));
        }

        public static SwfPointerEvent NewPointerEvent(string type, Vector2 position, Vector3 worldPoint)
        {
            SwfPointerEvent e = new SwfPointerEvent(type, true, false);
            e.pointerStageX = position.x;
            e.pointerStageY = position.y;
            e.worldPoint = worldPoint;
            return e;
        }

        // The characters typed in this update, to the stage's focus or else the stage.
        public static void DeliverTypedText(DisplayStage stage)
        {
            if (stage == null || (stage.inputFlags & StageInputFlags.Text) == 0)
                return;
            foreach (char c in Input.inputString)
            {
                SwfCharacterEvent e = new SwfCharacterEvent(SwfCharacterEvent.characterTyped, true, false);
                e.character = c.ToString();
                if (stage.focus != null)
                    stage.focus.DispatchEvent(e);
                else
                    stage.DispatchEvent(e);
            }
        }
    }
}

using System.Collections;
using OrvexEngine;
using tessmar.swf;

namespace tessmar.display
{
    public delegate void TweenAction();

    // What runs at a tween's start, step or end: a message sent by name, then an action.
    public class TweenCallback
    {
        public GameObject gameObject;
        public string message;
        public TweenAction action;
        public object param;

        public void Invoke(DisplayObject target)
        {
            if (gameObject)
            {
                if (message == null)
                    Debug.Log("Tween callback for " + gameObject + " names no message");
                else if (param != null)
                    gameObject.SendMessage(message, param);
                else
                    gameObject.SendMessage(message);
            }
            if (action != null)
                action();
        }
    }

    public class TweenedProperty
    {
        public float start;
        public float end;
        public Color startColour;
        public Color endColour;
    }

    // One tween driven by its target's tick, on real time: it waits out its delay, takes
    // the start values, then writes eased values until its progress reaches 1.
    public class SwfTween
    {
        public EasingFunction easingFunction;
        public TweenAction applyAction;
        public TweenCallback completeCallback;
        public TweenCallback updateCallback;
        public TweenCallback startCallback;
        public Hashtable properties = new Hashtable();
        public DisplayObject target;
        public float duration = 1.0f;
        public float progress;
        public bool started;
        public bool completed;
        public float elapsed;
        public int easing;
        public float delay;
        public float delayElapsed;
        public float loops;
        public float lastRealTime;

        public SwfTween(DisplayObject target)
        {
            this.target = target;
            applyAction = ApplyValues;
            lastRealTime = Time.realtimeSinceStartup;
        }

        public SwfTween OnComplete(TweenAction action)
        {
            completeCallback = new TweenCallback();
            completeCallback.action = action;
            return this;
        }

        public void BeginRun()
        {
            if (easing < 0 || easing > (int)TweenEasing.BounceInOut)
                Debug.LogError("Tween easing " + easing + " is out of range; using Linear");
            easingFunction = SwfEasing.For(easing < 0 || easing > (int)TweenEasing.BounceInOut ? 0 : easing);
            ApplyValues();
            started = true;
            lastRealTime = Time.realtimeSinceStartup;
        }

        // Values are written with the progress of the previous step, so the first step
        // writes the start values and the step after progress reaches 1 the end values.
        public void Step()
        {
            float now = Time.realtimeSinceStartup;
            if (delay > 0)
            {
                delayElapsed += now - lastRealTime;
                if (delayElapsed >= delay)
                    delay = 0;
                lastRealTime = now;
                return;
            }
            if (!started)
            {
                BeginRun();
                if (startCallback != null)
                    startCallback.Invoke(target);
            }
            if (progress < 1)
            {
                applyAction();
                if (updateCallback != null)
                    updateCallback.Invoke(target);
                elapsed += now - lastRealTime;
                progress = elapsed / duration;
            }
            else
            {
                progress = 1;
                applyAction();
                if (loops != 0)
                {
                    if (loops > 0)
                        loops -= 1;
                    elapsed = 0;
                    progress = 0;
                }
                else
                {
                    Complete();
                }
            }
            lastRealTime = now;
        }

        public void Complete()
        {
            if (completed)
                return;
            completed = true;
            started = false;
            progress = progress > 0.5f ? 1 : 0;
            ApplyValues();
            if (completeCallback != null)
                completeCallback.Invoke(target);
        }

        public void ApplyValues()
        {
            if (target == null)
            {
                Debug.LogError("Tween has no target to write");
                return;
            }
            if (easingFunction == null)
            {
                Debug.LogError("Tween has no easing function");
                return;
            }
            foreach (DictionaryEntry entry in properties)
                Apply((string)entry.Key, (TweenedProperty)entry.Value);
        }

        void Apply(string key, TweenedProperty p)
        {
            switch (key)
            {
            case "x":
                if (!started) p.start = target.x;
                target.x = Eased(p);
                break;
            case "y":
                if (!started) p.start = target.y;
                target.y = Eased(p);
                break;
            case "scaleX":
                if (!started) p.start = target.scaleX;
                target.scaleX = Eased(p);
                break;
            case "scaleY":
                if (!started) p.start = target.scaleY;
                target.scaleY = Eased(p);
                break;
            case "rotation":
                if (!started) p.start = target.rotation;
                target.rotation = Eased(p);
                break;
            case "alpha":
                if (!started) p.start = target.alpha;
                target.alpha = Eased(p);
                break;
            case "frame":
                ApplyFrame(p);
                break;
            case "tintColour":
                ApplyTint(p);
                break;
            }
        }

        float Eased(TweenedProperty p) { return easingFunction(p.start, p.end, progress); }

        void ApplyFrame(TweenedProperty p)
        {
            SwfRootClip clip = target as SwfRootClip;
            if (clip == null)
                return;
            if (!started)
                p.start = clip.frameIndex + 1;
            clip.pendingFrame = (int)Eased(p);
        }

        void ApplyTint(TweenedProperty p)
        {
            SwfRootClip clip = target as SwfRootClip;
            if (clip == null)
                return;
            if (!started)
                p.startColour = clip.tint;
            Color s = p.startColour;
            Color e = p.endColour;
            clip.tint = new Color(easingFunction(s.r, e.r, progress), easingFunction(s.g, e.g, progress),
                                  easingFunction(s.b, e.b, progress), easingFunction(s.a, e.a, progress));
        }
    }
}

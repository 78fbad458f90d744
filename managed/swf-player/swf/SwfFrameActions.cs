using System;
using System.Collections;
using System.Globalization;
using OrvexEngine;
using tessmar.display;
using tessmar.events;

namespace tessmar.swf
{
    // Parameter values as numbers: floats as they are, other numbers converted, text read
    // in the invariant culture. False (and 0) for anything else.
    public static class SwfActionValues
    {
        public static bool TryFloat(object value, out float result)
        {
            result = 0;
            if (value is float)
                result = (float)value;
            else if (value is double)
                result = (float)(double)value;
            else if (value is int)
                result = (int)value;
            else if (value == null)
                return false;
            else
                return float.TryParse(value.ToString(), NumberStyles.Float, CultureInfo.InvariantCulture, out result);
            return true;
        }

        public static bool TryInt(object value, out int result)
        {
            result = 0;
            if (value is int)
            {
                result = (int)value;
                return true;
            }
            if (value is float || value is double)
            {
                result = (int)Convert.ToDouble(value, CultureInfo.InvariantCulture);
                return true;
            }
            return value != null && int.TryParse(value.ToString(), NumberStyles.Integer, CultureInfo.InvariantCulture, out result);
        }
    }

    // Sets the play state of the target, or of its named child clip; the frame stays.
    public abstract class SwfPlayStateAction : SwfFrameAction
    {
        public string targetName;

        protected override bool StoreParameter(string name, object value)
        {
            return name == "targetName" && Store(ref targetName, value);
        }

        protected abstract int State { get; }

        public override void Execute(SwfActionRunner runner)
        {
            SwfTimelineClip clip = runner.NamedChildAs<SwfTimelineClip>(targetName);
            if (clip != null)
                clip.playState = State;
        }
    }

    public class SwfPlayAction : SwfPlayStateAction
    {
        protected override int State { get { return SwfTimelineClip.Forward; } }
    }

    public class SwfStopAction : SwfPlayStateAction
    {
        protected override int State { get { return SwfTimelineClip.Stopped; } }
    }

    // A label, else a 1-based frame number unless it is -1.
    public abstract class SwfJumpAction : SwfFrameAction
    {
        public string label;
        public int frame;

        protected override bool StoreParameter(string name, object value)
        {
            switch (name)
            {
                case "label": return Store(ref label, value);
                case "frame": return Store(ref frame, value);
            }
            return false;
        }

        protected object Destination()
        {
            if (!string.IsNullOrEmpty(label))
                return label;
            if (frame != -1)
                return frame;
            return null;
        }
    }

    public class SwfJumpPlayAction : SwfJumpAction
    {
        public override void Execute(SwfActionRunner runner)
        {
            object to = Destination();
            if (to != null && runner.target != null)
                runner.target.PlayFrom(to);
        }
    }

    public class SwfJumpStopAction : SwfJumpAction
    {
        public override void Execute(SwfActionRunner runner)
        {
            object to = Destination();
            if (to != null && runner.target != null)
                runner.target.StopAt(to);
        }
    }

    public class SwfSendEventAction : SwfFrameAction
    {
        public string legacyName;
        public string eventType;

        protected override bool StoreParameter(string name, object value)
        {
            switch (name)
            {
                case "legacyName": return Store(ref legacyName, value);
                case "eventType": return Store(ref eventType, value);
            }
            return false;
        }

        public override void Execute(SwfActionRunner runner)
        {
            if (!string.IsNullOrEmpty(eventType))
            {
                if (runner.target != null)
                    runner.target.DispatchEvent(new CEvent(eventType));
            }
            else if (legacyName != null)
            {
                Debug.LogError("Frame action sendEvent names an event by its old name only: '" + legacyName + "'");
            }
        }
    }

    public class SwfSetPropertyAction : SwfFrameAction
    {
        public string targetName;
        public string propertyName;
        public object value;

        protected override bool StoreParameter(string name, object value)
        {
            switch (name)
            {
                case "targetName": return Store(ref targetName, value);
                case "propertyName": return Store(ref propertyName, value);
                case "value": this.value = value; return true;
            }
            return false;
        }

        public override void Execute(SwfActionRunner runner)
        {
            Debug.Log("Frame action setProperty: " + targetName + ", " + propertyName + ", "
                      + Convert.ToString(value, CultureInfo.InvariantCulture));
            DisplayObject o = runner.NamedChild(targetName);
            if (o == null)
                return;
            switch (propertyName)
            {
                case SwfFormatNames.PropertyX: SetNumber(o, v => o.x = v); break;
                case SwfFormatNames.PropertyY: SetNumber(o, v => o.y = v); break;
                case SwfFormatNames.PropertyScaleX: SetNumber(o, v => o.scaleX = v); break;
                case SwfFormatNames.PropertyScaleY: SetNumber(o, v => o.scaleY = v); break;
                case SwfFormatNames.PropertyAlpha: SetNumber(o, v => o.alpha = v); break;
                case SwfFormatNames.PropertyVisible: SetNumber(o, v => o.visible = v != 0); break;
                case SwfFormatNames.PropertyName: o.name = value as string; break;
                case SwfFormatNames.PropertyTintRgb: SetTint(o); break;
            }
        }

        void SetNumber(DisplayObject o, Action<float> set)
        {
            float number;
            if (SwfActionValues.TryFloat(value, out number))
                set(number);
            else
                Debug.LogError("Frame action setProperty: '" + value + "' is no number for " + propertyName);
        }

        void SetTint(DisplayObject o)
        {
            int rgb;
            if (!SwfActionValues.TryInt(value, out rgb))
            {
                Debug.LogError("Frame action setProperty: '" + value + "' is no colour for " + propertyName);
                return;
            }
            o.tint = new Color((float)(((rgb >> 16) & 0xFF) / 255.0), (float)(((rgb >> 8) & 0xFF) / 255.0),
                               (float)((rgb & 0xFF) / 255.0), 1.0f);
        }
    }

    public class SwfTraceAction : SwfFrameAction
    {
        public string message;

        protected override bool StoreParameter(string name, object value)
        {
            return name == "message" && Store(ref message, value);
        }

        public override void Execute(SwfActionRunner runner) { Debug.Log(message); }
    }

    public class SwfListenAction : SwfFrameAction
    {
        public string targetName;
        public string eventType;
        public string label;

        protected override bool StoreParameter(string name, object value)
        {
            switch (name)
            {
                case "targetName": return Store(ref targetName, value);
                case "eventType": return Store(ref eventType, value);
                case "label": return Store(ref label, value);
            }
            return false;
        }

        public override void Execute(SwfActionRunner runner)
        {
            SwfTimelineClip o = runner.NamedChildAs<SwfTimelineClip>(targetName);
            if (o == null)
                return;
            SwfListenBinding binding = new SwfListenBinding();
            binding.runner = runner;
            binding.boundObject = o;
            binding.list = runner.actions;
            binding.variables = runner.variables;
            binding.action = this;
            o.AddListener(eventType, binding.OnEvent);
        }
    }

    public class SwfExitAction : SwfFrameAction
    {
        public override void Execute(SwfActionRunner runner) { runner.position = -1; }
    }

    public class SwfLabelAction : SwfFrameAction
    {
        public string labelName;

        protected override bool StoreParameter(string name, object value)
        {
            return name == "labelName" && Store(ref labelName, value);
        }
    }

    public class SwfNoteAction : SwfFrameAction
    {
        public string text;

        protected override bool StoreParameter(string name, object value)
        {
            return name == "text" && Store(ref text, value);
        }
    }

    public class SwfLoadLevelAction : SwfFrameAction
    {
        public string levelName;

        protected override bool StoreParameter(string name, object value)
        {
            return name == "levelName" && Store(ref levelName, value);
        }

        public override void Execute(SwfActionRunner runner) { Application.LoadLevel(levelName); }
    }

    // Only web addresses: a movie must not make the platform open files or other schemes.
    public class SwfOpenUrlAction : SwfFrameAction
    {
        public string url;

        protected override bool StoreParameter(string name, object value)
        {
            return name == "url" && Store(ref url, value);
        }

        public override void Execute(SwfActionRunner runner)
        {
            if (IsWebAddress(url))
                Application.OpenURL(url);
            else
                Debug.LogError("Frame action openUrl refused '" + url + "': only http and https addresses open");
        }

        public static bool IsWebAddress(string address)
        {
            return address != null && (address.StartsWith("http://", StringComparison.OrdinalIgnoreCase)
                                       || address.StartsWith("https://", StringComparison.OrdinalIgnoreCase));
        }
    }

    public delegate void SwfSoundCallback(string clipName, float volume);

    public abstract class SwfClipAction : SwfFrameAction
    {
        public string clipName;
        public float volume;

        protected override bool StoreParameter(string name, object value)
        {
            switch (name)
            {
                case "clipName": return Store(ref clipName, value);
                case "volume": return Store(ref volume, value);
            }
            return false;
        }

        protected void Play(SwfSoundCallback replacement, bool outsidePlayMode, bool music)
        {
            if (string.IsNullOrEmpty(clipName))
            {
                Debug.LogWarning("Frame action " + key + " names no clip");
                return;
            }
            if (!Application.isPlaying && !outsidePlayMode)
                return;
            if (replacement != null)
            {
                replacement(clipName, volume);
                return;
            }
            SwfSoundManager manager = SwfSoundManager.Instance;
            if (manager == null)
                Debug.LogWarning("Frame action " + key + " found no sound manager for '" + clipName + "'");
            else if (music)
                manager.PlayMusic(clipName, volume);
            else
                manager.PlaySound(clipName, volume);
        }
    }

    public class SwfMusicAction : SwfClipAction
    {
        public static SwfSoundCallback replacement;
        public static bool playOutsidePlayMode;

        public override void Execute(SwfActionRunner runner) { Play(replacement, playOutsidePlayMode, true); }
    }

    public class SwfSoundAction : SwfClipAction
    {
        public static SwfSoundCallback replacement;
        public static bool playOutsidePlayMode;

        public override void Execute(SwfActionRunner runner) { Play(replacement, playOutsidePlayMode, false); }
    }
}

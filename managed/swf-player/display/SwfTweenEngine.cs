using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using OrvexEngine;
using tessmar.swf;

namespace tessmar.display
{
    // Creates tweens from parameter tables and attaches them to their targets; the
    // target's tick drives them.
    public static class SwfTweenEngine
    {
        // The newest tween of a target takes its properties over from the older ones.
        public static SwfTween Create(object target, Hashtable parameters)
        {
            DisplayObject t = target as DisplayObject;
            if (t == null || parameters == null)
                return null;
            if (t.tweens == null)
            {
                t.tweens = new List<SwfTween>();
            }
            else
            {
                foreach (SwfTween older in t.tweens)
                    foreach (object key in parameters.Keys)
                        older.properties.Remove(key);
                CleanUp(t.tweens);
            }
            SwfTween tween = new SwfTween(t);
            tween.easing = parameters.ContainsKey("easing") ? EasingValue(parameters["easing"]) : (int)TweenEasing.Linear;
            tween.target = t;
            foreach (DictionaryEntry entry in parameters)
                TakeEntry(tween, t, (string)entry.Key, entry.Value);
            t.tweens.Add(tween);
            return tween;
        }

        static void TakeEntry(SwfTween tween, DisplayObject t, string key, object value)
        {
            TweenedProperty p = new TweenedProperty();
            bool numeric = true;
            switch (key)
            {
            case "duration": tween.duration = ToFloat(value, key); return;
            case "delay": tween.delay = ToFloat(value, key); return;
            case "loops": tween.loops = ToFloat(value, key); return;
            case "easing": return;
            case "frame":
                if (value is string)
                {
                    SwfRootClip clip = t as SwfRootClip;
                    p.end = clip != null ? clip.GetLabelFrame((string)value) : 0;
                    numeric = false;
                }
                break;
            case "tintColour":
                if (value is Color)
                {
                    p.endColour = (Color)value;
                    numeric = false;
                }
                break;
            default:
                if (TakeCallbackEntry(tween, key, value))
                    return;
                break;
            }
            if (numeric)
                p.end = ToFloat(value, key);
            tween.properties[key] = p;
        }

        // "start", "update" or "complete" followed by "Target", "Param" or "Message".
        static bool TakeCallbackEntry(SwfTween tween, string key, object value)
        {
            string part;
            int which;
            if (key.StartsWith("start")) { which = 0; part = key.Substring(5); }
            else if (key.StartsWith("update")) { which = 1; part = key.Substring(6); }
            else if (key.StartsWith("complete")) { which = 2; part = key.Substring(8); }
            else return false;
            bool fits = (part == "Target" && value is GameObject) || part == "Param" || (part == "Message" && value is string);
            if (!fits)
                return false;
            TweenCallback callback = which == 0 ? tween.startCallback : which == 1 ? tween.updateCallback : tween.completeCallback;
            if (callback == null)
            {
                callback = new TweenCallback();
                if (which == 0) tween.startCallback = callback;
                else if (which == 1) tween.updateCallback = callback;
                else tween.completeCallback = callback;
            }
            if (part == "Target") callback.gameObject = (GameObject)value;
            else if (part == "Param") callback.param = value;
            else callback.message = (string)value;
            return true;
        }

        // A TweenEasing value, or its name in any case; a name that names no easing is
        // reported and Linear used.
        static int EasingValue(object value)
        {
            if (value is TweenEasing)
                return (int)(TweenEasing)value;
            string text = System.Convert.ToString(value, CultureInfo.InvariantCulture);
            int number;
            if (int.TryParse(text, NumberStyles.Integer, CultureInfo.InvariantCulture, out number))
                return number;
            for (int i = 0; i <= (int)TweenEasing.BounceInOut; ++i)
                if (string.Equals(((TweenEasing)i).ToString(), text, System.StringComparison.OrdinalIgnoreCase))
                    return i;
            Debug.LogError("Tween easing '" + text + "' names no easing; using Linear");
            return (int)TweenEasing.Linear;
        }

        // Alternating keys and values.
        public static Hashtable MakeParameters(object[] pairs)
        {
            if (pairs.Length % 2 != 0)
            {
                Debug.LogError("Tween parameters need a value for every key");
                return null;
            }
            Hashtable table = new Hashtable(pairs.Length / 2);
            for (int i = 0; i < pairs.Length; i += 2)
                table.Add(pairs[i], pairs[i + 1]);
            return table;
        }

        public static void StopAll(object target)
        {
            DisplayObject t = target as DisplayObject;
            if (t != null)
                t.tweens = null;
        }

        // Drops tweens left without properties and finished ones, one per scan.
        public static void CleanUp(List<SwfTween> tweens)
        {
            bool removed = true;
            while (removed)
            {
                removed = false;
                for (int i = 0; i < tweens.Count; ++i)
                {
                    SwfTween tween = tweens[i];
                    if (tween.properties.Count == 0 || (tween.progress >= 1 && tween.completed))
                    {
                        tweens.RemoveAt(i);
                        removed = true;
                        break;
                    }
                }
            }
        }

        public static float ToFloat(object value, string key)
        {
            if (value is float)
                return (float)value;
            if (value is int)
                return (int)value;
            float result;
            string text = System.Convert.ToString(value, CultureInfo.InvariantCulture);
            if (text != null && float.TryParse(text, NumberStyles.Float, CultureInfo.InvariantCulture, out result))
                return result;
            Debug.LogWarning("Tween value of '" + key + "' is not a number; using 0");
            return 0;
        }
    }
}

using System.Collections;
using OrvexEngine;
using tessmar.display;

namespace tessmar.swf
{
    // Starts a tween of the named child towards the values given; a completion label
    // resumes the list there when the tween completes.
    public class SwfTweenAction : SwfFrameAction
    {
        public string targetName;
        public object duration;
        public object x;
        public object y;
        public object rotation;
        public object scaleX;
        public object scaleY;
        public string completeLabel;

        protected override bool StoreParameter(string name, object value)
        {
            switch (name)
            {
                case "targetName": return Store(ref targetName, value);
                case "duration": duration = value; return true;
                case "x": x = value; return true;
                case "y": y = value; return true;
                case "rotation": rotation = value; return true;
                case "scaleX": scaleX = value; return true;
                case "scaleY": scaleY = value; return true;
                case "completeLabel": return Store(ref completeLabel, value);
            }
            return false;
        }

        public override void Execute(SwfActionRunner runner)
        {
            Debug.Log("Frame action " + key);
            DisplayObject o = runner.NamedChild(targetName);
            if (o == null)
            {
                Debug.LogWarning("Frame action startTween found no object named '" + targetName + "'");
                return;
            }
            StartTween(runner, o, TweenParameters());
            Debug.Log("Frame action startTween x: " + x);
            Debug.Log("Frame action startTween y: " + y);
            Debug.Log("Frame action startTween duration: " + duration);
        }

        Hashtable TweenParameters()
        {
            Hashtable table = new Hashtable();
            AddIfSet(table, "duration", duration);
            AddIfSet(table, "x", x);
            AddIfSet(table, "y", y);
            AddIfSet(table, "rotation", rotation);
            AddIfSet(table, "scaleX", scaleX);
            AddIfSet(table, "scaleY", scaleY);
            return table;
        }

        static void AddIfSet(Hashtable table, string name, object value)
        {
            if (value != null)
                table[name] = value;
        }

        void StartTween(SwfActionRunner runner, DisplayObject o, Hashtable parameters)
        {
            SwfTween tween = SwfTweenEngine.Create(o, parameters);
            if (tween == null || string.IsNullOrEmpty(completeLabel))
                return;
            SwfTweenCompletionBinding binding = new SwfTweenCompletionBinding();
            binding.runner = runner;
            binding.clip = runner.target;
            binding.list = runner.actions;
            binding.action = this;
            tween.OnComplete(binding.OnComplete);
        }
    }
}

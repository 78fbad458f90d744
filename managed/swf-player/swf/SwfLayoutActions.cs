using System.Collections;
using OrvexEngine;
using tessmar.display;
using tessmar.events;

namespace tessmar.swf
{
    // Actions that drive the screen layout kept in the target clip's attribute table.
    public abstract class SwfLayoutActionBase : SwfFrameAction
    {
        public const string LayoutKey = "screenLayout";
        // A true value here keeps the layout at its first screen size when the stage resizes.
        public const string FixedSizeKey = "fixedScreenSize";

        public static SwfScreenLayout LayoutOf(DisplayObject o)
        {
            SwfRootClip clip = o as SwfRootClip;
            if (clip == null || clip.attributes == null)
                return null;
            return clip.attributes.Get(LayoutKey) as SwfScreenLayout;
        }

        public override void Execute(SwfActionRunner runner)
        {
            SwfRootClip target = runner.target;
            SwfScreenLayout layout = target == null ? null : LayoutOf(target);
            if (layout == null)
            {
                Debug.LogError("Frame action " + key + " needs a screen layout on its clip; add a layout action first");
                return;
            }
            if (layout.target == null)
                layout.target = target.parent;
            Apply(runner, target, layout);
        }

        protected abstract void Apply(SwfActionRunner runner, SwfRootClip target, SwfScreenLayout layout);

        // A stage camera that scales its stage would undo the layout's root scale.
        protected void ReleaseStageScale(SwfRootClip target)
        {
            SwfStageCamera camera = target.stage == null ? null : target.stage.owner as SwfStageCamera;
            if (!SwfLayoutScaleAction.releaseStageScale || camera == null || !camera.applyStageScale)
                return;
            camera.applyStageScale = false;
            Debug.LogWarning("Frame action " + key + " turned off the stage camera's stage scale for the screen layout");
        }

        protected DisplayObject Child(SwfRootClip target, string childName)
        {
            DisplayObject child = target.FindChild(childName);
            if (child == null)
                Debug.LogError("Frame action " + key + " found no child named '" + childName + "'");
            return child;
        }
    }

    public class SwfLayoutAction : SwfFrameAction
    {
        public float designWidth;
        public float designHeight;

        protected override bool StoreParameter(string name, object value)
        {
            switch (name)
            {
                case "designWidth": return Store(ref designWidth, value);
                case "designHeight": return Store(ref designHeight, value);
            }
            return false;
        }

        public override void Execute(SwfActionRunner runner)
        {
            SwfRootClip target = runner.target;
            if (target == null)
                return;
            SwfScreenLayout layout = new SwfScreenLayout(target.parent, new Vector2(designWidth, designHeight),
                                                         SwfScreen.Size());
            if (target.attributes != null)
                return;
            target.attributes = new SwfAttributeTable();
            target.attributes.Set(SwfLayoutActionBase.LayoutKey, layout);
            SwfLayoutListeners listeners = new SwfLayoutListeners();
            listeners.clip = target;
            target.AddListener(CEvent.frameTick, listeners.OnFirstTick);
            target.AddListener(CEvent.stageJoined, listeners.OnStageJoined);
        }
    }

    // The layout action's listeners on its clip.
    public class SwfLayoutListeners
    {
        public SwfRootClip clip;

        public void OnFirstTick(CEvent e)
        {
            clip.RemoveListener(CEvent.frameTick, OnFirstTick);
            clip.DispatchEvent(new SwfLayoutEvent());
        }

        public void OnStageJoined(CEvent e)
        {
            SwfRootClip joined = e.currentObject as SwfRootClip;
            if (joined == null)
            {
                Debug.LogWarning("A screen layout joined a stage on an object that is no movie clip");
                return;
            }
            if (SwfLayoutActionBase.LayoutOf(joined) == null)
                return;
            joined.Dispatch(new CEvent(SwfLayoutEvent.layoutChanged));
            joined.AddListener(CEvent.stageLeft, OnStageLeft);
            if (!joined.attributes.GetBool(SwfLayoutActionBase.FixedSizeKey) && joined.stage != null)
                joined.stage.AddListener(CEvent.stageResized, OnStageResized);
        }

        void OnStageLeft(CEvent e) {}

        void OnStageResized(CEvent e)
        {
            SwfScreenLayout layout = clip == null ? null : SwfLayoutActionBase.LayoutOf(clip);
            if (layout == null || clip.stage == null)
            {
                Debug.LogWarning("A stage resize found no clip, stage or screen layout to follow it");
                return;
            }
            layout.SetScreenSize(clip.stage.stageSize);
            clip.DispatchEvent(new SwfLayoutEvent());
        }
    }

    public class SwfLayoutScaleAction : SwfLayoutActionBase
    {
        public static bool releaseStageScale = true;

        protected override void Apply(SwfActionRunner runner, SwfRootClip target, SwfScreenLayout layout)
        {
            ReleaseStageScale(target);
            layout.ApplyRootScale();
        }
    }

    public class SwfAutoLayoutAction : SwfLayoutActionBase
    {
        public string excludeNames;
        public float scaleRoot;
        public float fitBackdrops;
        public float anchorEdges;
        public float edgeMargin;

        protected override bool StoreParameter(string name, object value)
        {
            switch (name)
            {
                case "excludeNames": return Store(ref excludeNames, value);
                case "scaleRoot": return Store(ref scaleRoot, value);
                case "fitBackdrops": return Store(ref fitBackdrops, value);
                case "anchorEdges": return Store(ref anchorEdges, value);
                case "edgeMargin": return Store(ref edgeMargin, value);
            }
            return false;
        }

        protected override void Apply(SwfActionRunner runner, SwfRootClip target, SwfScreenLayout layout)
        {
            if (target.stage != null)
                layout.SetScreenSize(target.stage.stageSize);
            if (scaleRoot == 1.0f)
                ReleaseStageScale(target);
            Hashtable options = new Hashtable();
            options[SwfLayoutKeys.ScaleRoot] = scaleRoot == 1.0f;
            options[SwfLayoutKeys.FitBackdrops] = fitBackdrops == 1.0f;
            options[SwfLayoutKeys.AnchorEdges] = anchorEdges == 1.0f;
            options[SwfLayoutKeys.EdgeMargin] = edgeMargin;
            // The asset gives the names as one comma-separated text.
            if (!string.IsNullOrEmpty(excludeNames))
                options[SwfLayoutKeys.Exclude] = new ArrayList(excludeNames.Split(','));
            layout.AutoLayoutChildren(target, options);
        }
    }

    public class SwfFitAction : SwfLayoutActionBase
    {
        public string childName;

        protected override bool StoreParameter(string name, object value)
        {
            return name == "childName" && Store(ref childName, value);
        }

        protected override void Apply(SwfActionRunner runner, SwfRootClip target, SwfScreenLayout layout)
        {
            DisplayObject child = Child(target, childName);
            if (child != null)
                layout.FitToStage(child);
        }
    }

    public class SwfExcludeAction : SwfLayoutActionBase
    {
        public string childName;

        protected override bool StoreParameter(string name, object value)
        {
            return name == "childName" && Store(ref childName, value);
        }

        protected override void Apply(SwfActionRunner runner, SwfRootClip target, SwfScreenLayout layout)
        {
            DisplayObject child = Child(target, childName);
            if (child != null)
                layout.ExcludeName(child.name);
        }
    }

    public class SwfAnchorAction : SwfLayoutActionBase
    {
        public string childName;
        public object left;
        public object right;
        public object top;
        public object bottom;
        public object relative;
        public object relativeToName;

        protected override bool StoreParameter(string name, object value)
        {
            switch (name)
            {
                case "childName": return Store(ref childName, value);
                case "left": left = value; return true;
                case "right": right = value; return true;
                case "top": top = value; return true;
                case "bottom": bottom = value; return true;
                case "relative": relative = value; return true;
                case "relativeToName": relativeToName = value; return true;
            }
            return false;
        }

        protected override void Apply(SwfActionRunner runner, SwfRootClip target, SwfScreenLayout layout)
        {
            DisplayObject child = Child(target, childName);
            if (child == null)
                return;
            DisplayObject relativeTo = null;
            string otherName = relativeToName as string;
            if (!string.IsNullOrEmpty(otherName))
            {
                relativeTo = target.FindChild(otherName);
                if (relativeTo == null)
                {
                    Debug.LogError("Frame action " + key + ": '" + childName + "' is laid out relative to '" + otherName
                                   + "', which is not there");
                    return;
                }
            }
            Hashtable values = new Hashtable();
            AddIfSet(values, SwfLayoutKeys.Left, left);
            AddIfSet(values, SwfLayoutKeys.Right, right);
            AddIfSet(values, SwfLayoutKeys.Top, top);
            AddIfSet(values, SwfLayoutKeys.Bottom, bottom);
            values[SwfLayoutKeys.Relative] = relative is bool ? (bool)relative : relative is int && (int)relative == 1;
            AddIfSet(values, SwfLayoutKeys.RelativeTo, relativeTo);
            // The values come from the movie's file: a bad one is named here, where the action is known.
            try
            {
                layout.ApplyLayout(child, values);
            }
            catch (System.FormatException)
            {
                Debug.LogError("Frame action " + key + ": a layout value of '" + childName + "' is not a percentage");
            }
        }

        static void AddIfSet(Hashtable values, string name, object value)
        {
            if (value != null)
                values[name] = value;
        }
    }
}

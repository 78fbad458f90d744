using OrvexEngine;
using tessmar.display;
using tessmar.events;
using tessmar.swf;

namespace tessmar
{
    // The steps that the movie stage behaviours share: the stage and its root clip, the
    // mesh components, one movie frame, the camera to face.
    public static class SwfStageParts
    {
        public static CEvent NewTickEvent() { return new CEvent(CEvent.frameTick, false, false); }

        // A set-up again gives its behaviour's own tick event back as a new one would be: every
        // field as the constructor leaves it (a dispatch keeps the origin it first met).
        public static CEvent RenewTickEvent(CEvent own)
        {
            if (own == null || own.GetType() != typeof(CEvent))
                return NewTickEvent();
            own.currentObject = null;
            own.originObject = null;
            own.type = CEvent.frameTick;
            own.phase = 0;
            own.bubbles = false;
            own.cancelable = false;
            own.propagationStopped = false;
            own.immediateStop = false;
            return own;
        }

        // A component taken away on its own from an object that stays shown leaves its last
        // picture there, as the object's mesh filter still draws it: its meshes stay. Otherwise
        // (the object going too, or not shown) nothing draws them any more.
        public static bool StillShown(Component owner, MeshFilter filter)
        {
            return filter != null && owner.gameObject.active;
        }

        public static void FindMeshComponents(GameObject go, out MeshFilter filter, out MeshRenderer renderer)
        {
            filter = go.GetComponent<MeshFilter>();
            if (filter == null)
            {
                go.AddComponent("MeshFilter");
                filter = go.GetComponent<MeshFilter>();
            }
            renderer = go.GetComponent<MeshRenderer>();
            if (renderer == null)
            {
                go.AddComponent("MeshRenderer");
                renderer = go.GetComponent<MeshRenderer>();
            }
        }

        // A behaviour's own stage and root clip from its last set-up can be put back to what new
        // ones are when nothing but the behaviour reaches them: only the root on the stage, no
        // listener or tween on either, no input state pointing into the tree, and no tick or
        // frame script under way that would go on with the tree.
        public static bool CanReuse(DisplayStage stage, SwfRootClip root, DisplayObject pointerOver, DisplayObject lastHit)
        {
            return stage != null && root != null && stage.GetType() == typeof(DisplayStage) && root.GetType() == typeof(SwfRootClip)
                && stage.children.Count == 1 && (object)stage.children[0] == root && (object)root.parent == stage
                && !stage.HasListenerTable() && !root.HasListenerTable() && stage.tweens == null && root.tweens == null
                && stage.ticking == 0 && SwfTimelineClip.scriptsRunning == 0 && pointerOver == null && lastHit == null;
        }

        // Stage y runs downwards, world y upwards: the vertical scale is negated unless upright.
        // A reusable stage (see CanReuse) is put back to a new one's state first.
        public static DisplayStage NewStage(Vector2 scale, bool keepUpright) { return NewStage(null, scale, keepUpright); }

        public static DisplayStage NewStage(DisplayStage reusable, Vector2 scale, bool keepUpright)
        {
            DisplayStage stage = reusable;
            if (stage == null)
                stage = new DisplayStage();
            else
                stage.ResetToNew();
            // The stage is new or was put back to a new one's state, and its child list is empty.
            stage.SetScalesAsNew(scale.x, keepUpright ? scale.y : -scale.y);
            return stage;
        }

        public static SwfRootClip NewRootClip(DisplayStage stage, string movieName, string symbolName, string startLabel,
                                              int startFrame, bool loop, Color tint, int shaderOverride)
        {
            return NewRootClip(stage, null, movieName, symbolName, startLabel, startFrame, loop, tint, shaderOverride);
        }

        // A reusable root (see CanReuse) is put back to a new one's state and given the names
        // in its own emptied reference, which a new root would hold as a new reference.
        public static SwfRootClip NewRootClip(DisplayStage stage, SwfRootClip reusable, string movieName, string symbolName,
                                              string startLabel, int startFrame, bool loop, Color tint, int shaderOverride)
        {
            SwfRootClip clip;
            if (reusable == null)
            {
                SwfMovieReference reference = new SwfMovieReference(null);
                reference.movieName = movieName;
                reference.symbolName = symbolName;
                clip = new SwfRootClip(reference);
            }
            else
            {
                clip = reusable;
                clip.ResetToNew();
                if (!string.IsNullOrEmpty(movieName))
                {
                    clip.movieReference.movieName = movieName;
                    clip.movieReference.symbolName = symbolName;
                    clip.SetMovie(clip.movieReference);
                }
            }
            stage.AttachChild(clip);
            if (!string.IsNullOrEmpty(startLabel))
                clip.StopAt(startLabel);
            if (startFrame > 0)
                clip.StopAt(startFrame);
            clip.looping = loop;
            clip.tint = tint;
            clip.alpha = tint.a;
            clip.shaderOverride = shaderOverride;
            return clip;
        }

        // The old root leaves the stage; the new one is built from "movie|symbol|label".
        // A root clip for "movie|symbol|label" in place of the old one, and the three names.
        public static SwfRootClip ReplaceRootClip(DisplayStage stage, SwfRootClip old, string name, out string movieName,
                                                  out string symbolName, out string startLabel)
        {
            stage.DetachChild(old);
            SwfMovieReference reference = new SwfMovieReference(name);
            SwfRootClip clip = new SwfRootClip(reference);
            stage.AttachChild(clip);
            movieName = reference.movieName;
            symbolName = reference.symbolName;
            startLabel = reference.startFrame;
            return clip;
        }

        // Advances the stage a frame when one is due; answers whether it did.
        public static bool AdvanceIfDue(DisplayStage stage, CEvent tick, bool addComponents, MeshFilter filter,
                                        MeshRenderer renderer, SwfMeshSource source, double frameInterval,
                                        ref double lastFrameTime)
        {
            if (!FrameDue(lastFrameTime, frameInterval))
                return false;
            lastFrameTime = Advance(stage, tick, addComponents, filter, renderer, source);
            return true;
        }

        public static double Now() { return Time.realtimeSinceStartup; }

        public static bool FrameDue(double lastFrameTime, double frameInterval) { return Now() > lastFrameTime + frameInterval; }

        // The whole tree ticks, then the mesh is rebuilt when the source reports a change.
        // Returns the real time after the tick, so the time the tick took delays the next frame.
        public static double Advance(DisplayStage stage, CEvent tick, bool addComponents, MeshFilter filter, MeshRenderer renderer,
                                     SwfMeshSource source)
        {
            stage.Tick(tick);
            double now = Now();
            if (addComponents && filter != null && source != null && source.BuildFrom(stage))
                filter.mesh = source.TakeMesh(renderer);
            return now;
        }

        // The first (quad) or second (extra) depth step of either batcher; 0 for another source.
        public static float DepthStep(SwfMeshSource source, bool extra)
        {
            SwfMeshBatcher first = source as SwfMeshBatcher;
            if (first != null)
                return extra ? first.extraDepthStep : first.quadDepthStep;
            SwfMeshBatcherAlt second = source as SwfMeshBatcherAlt;
            if (second != null)
                return extra ? second.extraDepthStep : second.quadDepthStep;
            return 0;
        }

        public static void SetDepthStep(SwfMeshSource source, bool extra, float value)
        {
            SwfMeshBatcher first = source as SwfMeshBatcher;
            SwfMeshBatcherAlt second = source as SwfMeshBatcherAlt;
            if (first != null && extra)
                first.extraDepthStep = value;
            else if (first != null)
                first.quadDepthStep = value;
            else if (second != null && extra)
                second.extraDepthStep = value;
            else if (second != null)
                second.quadDepthStep = value;
        }

        public static SwfMeshSource NewMeshSource(bool rebuildOnlyWhenChanged)
        {
            SwfMeshBatcherAlt spare = null;
            return NewMeshSource(rebuildOnlyWhenChanged, ref spare);
        }

        // A spare batcher (a behaviour's own from its last set-up, which nothing else holds) is
        // reset to a new one's settings instead of replaced: its arrays and engine mesh are
        // refilled whole at the next build, so the frames are the same. The spare is used up.
        public static SwfMeshSource NewMeshSource(bool rebuildOnlyWhenChanged, ref SwfMeshBatcherAlt spare)
        {
            SwfMeshBatcherAlt batcher = spare;
            spare = null;
            if (batcher == null)
                batcher = new SwfMeshBatcherAlt();
            else
                batcher.ResetSettings();
            batcher.rebuildOnlyWhenChanged = rebuildOnlyWhenChanged;
            return batcher;
        }

        public static Camera FindCamera()
        {
            Camera camera = Camera.main;
            if (camera == null)
                camera = Object.FindFirstObjectOfType(typeof(Camera)) as Camera;
            if (camera == null)
                throw new System.Exception("No camera in the scene for the movie to face");
            return camera;
        }

        public static void Face(Transform transform, Camera cameraOverride)
        {
            Camera camera = cameraOverride != null ? cameraOverride : FindCamera();
            transform.eulerAngles = camera.transform.eulerAngles;
        }

        public static bool NamesChanged(string loadedMovie, string movie, string loadedSymbol, string symbol)
        {
            return (loadedMovie != null && movie != null && loadedMovie != movie)
                || (loadedSymbol != null && symbol != null && loadedSymbol != symbol);
        }
    }
}

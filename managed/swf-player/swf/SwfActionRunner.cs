using System;
using System.Collections;
using System.Collections.Generic;
using OrvexEngine;
using tessmar.display;
using tessmar.events;

namespace tessmar.swf
{
    // Executes frame action lists, in order, against a target clip. One runner serves the
    // whole library; a run started by an action of another run (a jump that enters a frame
    // with actions of its own) keeps its own state and gives the outer run its state back.
    public class SwfActionRunner : SwfFrameActionRunner
    {
        public const int MaximumExecutions = 1023;

        public SwfRootClip target;
        public List<SwfFrameAction> actions;
        public SwfAttributeTable variables = new SwfAttributeTable();
        public int position;

        static SwfActionRunner instance;
        // The registered classes' makers, by key; a maker instead of reflection because a movie
        // makes an action a frame.
        static Dictionary<string, Func<SwfFrameAction>> actionMakers;

        public static SwfActionRunner Instance
        {
            get
            {
                if (instance == null)
                {
                    FillRegistry();
                    instance = new SwfActionRunner();
                }
                return instance;
            }
        }

        // A new action of the class registered under key; null for an unknown key.
        public static SwfFrameAction CreateAction(string key)
        {
            if (actionMakers == null)
                FillRegistry();
            Func<SwfFrameAction> make;
            if (key == null || !actionMakers.TryGetValue(key, out make))
                return null;
            return make();
        }

        public static Type RegisteredType(string key)
        {
            SwfFrameAction made = CreateAction(key);
            return made != null ? made.GetType() : null;
        }

        static void FillRegistry()
        {
            Func<SwfFrameAction>[] makers = {
                () => new SwfPlayAction(), () => new SwfStopAction(), () => new SwfJumpStopAction(),
                () => new SwfJumpPlayAction(), () => new SwfSendEventAction(), () => new SwfSetPropertyAction(),
                () => new SwfTraceAction(), () => new SwfListenAction(), () => new SwfExitAction(),
                () => new SwfLabelAction(), () => new SwfNoteAction(), () => new SwfExitAction(),
                () => new SwfTweenAction(), () => new SwfLoadLevelAction(), () => new SwfOpenUrlAction(),
                () => new SwfSoundAction(), () => new SwfMusicAction(), () => new SwfLayoutAction(),
                () => new SwfLayoutScaleAction(), () => new SwfAutoLayoutAction(), () => new SwfAnchorAction(),
                () => new SwfFitAction(), () => new SwfExcludeAction(),
            };
            Dictionary<string, Func<SwfFrameAction>> table = new Dictionary<string, Func<SwfFrameAction>>();
            for (int i = 0; i < makers.Length; ++i)
                table[SwfFormatNames.ActionKeys[i]] = makers[i];
            actionMakers = table;
        }

        // The timeline's entry: a frame's list against the clip that entered the frame.
        public void Run(List<SwfFrameAction> list, SwfTimelineClip clip, SwfRootClip rootClip)
        {
            Run(rootClip, list, null, null);
        }

        public void Run(SwfRootClip runTarget, List<SwfFrameAction> list, string startLabel, SwfAttributeTable runVariables)
        {
            SwfRootClip outerTarget = target;
            List<SwfFrameAction> outerActions = actions;
            int outerPosition = position;
            try
            {
                position = 0;
                target = runTarget;
                actions = list;
                if (runVariables != null)
                    variables = runVariables;
                if (startLabel != null)
                    position = FindLabel(list, startLabel);
                int executions = 0;
                while (list != null && position >= 0 && position < list.Count)
                {
                    if (++executions > MaximumExecutions)
                        throw new InvalidOperationException("A frame action list ran more than " + MaximumExecutions
                                                            + " actions in one run");
                    int at = position;
                    list[at].Execute(this);
                    if (position == at)
                        position = at + 1;
                }
            }
            finally
            {
                target = outerTarget;
                actions = outerActions;
                position = outerPosition;
            }
        }

        public static int FindLabel(List<SwfFrameAction> list, string label)
        {
            if (list == null)
                return -1;
            for (int i = 0; i < list.Count; ++i)
            {
                SwfLabelAction mark = list[i] as SwfLabelAction;
                if (mark != null && mark.labelName == label)
                    return i;
            }
            return -1;
        }

        // The named child of the target, or the target itself for an empty name.
        public DisplayObject NamedChild(string childName)
        {
            if (string.IsNullOrEmpty(childName))
                return target;
            return target == null ? null : target.FindChild(childName);
        }

        public T NamedChildAs<T>(string childName) where T : DisplayObject
        {
            if (string.IsNullOrEmpty(childName))
                return target as T;
            return target == null ? null : target.FindChildAs<T>(childName);
        }
    }

    // Resumes a list at a label when its event arrives, with the bound object as target.
    public class SwfListenBinding
    {
        public SwfActionRunner runner;
        public DisplayObject boundObject;
        public List<SwfFrameAction> list;
        public SwfAttributeTable variables;
        public SwfListenAction action;

        public void OnEvent(CEvent e)
        {
            runner.Run(boundObject as SwfRootClip, list, action.label, variables);
        }
    }

    // Resumes a list at the tween action's completion label.
    public class SwfTweenCompletionBinding
    {
        public SwfActionRunner runner;
        public SwfRootClip clip;
        public List<SwfFrameAction> list;
        public SwfTweenAction action;

        public void OnComplete()
        {
            runner.Run(clip, list, action.completeLabel, runner.variables);
        }
    }
}

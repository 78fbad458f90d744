using System;
using System.Collections.Generic;
using System.Reflection;
using System.Runtime.CompilerServices;
using OrvexEngine;

namespace tessmar.events
{
    public class SwfEventListener
    {
        public GameObject receiver;
        public string messageName;
        public SwfEventHandler handler;
        public string type;
        public Delegate innerHandler;
        public int kind;
        public bool useCapture;

        public const int MessageKind = 0;
        public const int HandlerKind = 1;

        // False when the listener can no longer be reached; the dispatcher then drops it.
        public bool Invoke(CEvent e)
        {
            if (kind == MessageKind)
            {
                if (receiver == null)
                    return false;
                receiver.SendMessage(messageName, e, SendMessageOptions.DontRequireReceiver);
                return true;
            }
            if (kind == HandlerKind)
            {
                if (handler == null)
                    return false;
                handler(e);
                return true;
            }
            return false;
        }

        public void FindInnerHandler()
        {
            innerHandler = CapturedDelegate(handler);
        }

        // A handler written as an anonymous function that wraps another delegate matches
        // another wrapper made by the same function around the same delegate, so the
        // wrapper need not be kept to remove the listener. The compiler puts every
        // anonymous function of one scope on one closure object, so the closure alone
        // does not tell wrappers apart: the function must be the same too.
        public bool Matches(SwfEventHandler h, bool capture)
        {
            if (capture != useCapture)
                return false;
            if (Delegate.Equals(handler, h))
                return true;
            if (h == null || innerHandler == null || h.Method != handler.Method)
                return false;
            Delegate wrapped = CapturedDelegate(h);
            return wrapped != null && Delegate.Equals(wrapped, innerHandler);
        }

        // The first delegate a compiler-generated closure captured, or null.
        static Delegate CapturedDelegate(Delegate d)
        {
            if (d == null || d.Target == null)
                return null;
            Type closure = d.Target.GetType();
            if (!closure.IsDefined(typeof(CompilerGeneratedAttribute), false))
                return null;
            FieldInfo[] fields = closure.GetFields(BindingFlags.Instance | BindingFlags.NonPublic);
            foreach (FieldInfo field in fields)
                if (typeof(Delegate).IsAssignableFrom(field.FieldType))
                    return field.GetValue(d.Target) as Delegate;
            return null;
        }
    }

    public class SwfEventDispatcher
    {
        Dictionary<string, List<SwfEventListener>> listeners;
        bool dispatching;
        bool purgePending;
        int dispatchDepth;

        const int MaxDispatchDepth = 10;

        protected virtual void OnListenerRemoved(string type) {}
        protected virtual void OnListenerAdded(string type) {}

        public bool AddListener(string type, SwfEventHandler handler) { return AddListener(type, handler, false); }

        public bool AddListener(string type, SwfEventHandler handler, bool useCapture)
        {
            List<SwfEventListener> list = GetListenerList(type, true);
            if (list == null)
                return false;
            foreach (SwfEventListener entry in list)
                if (entry != null && entry.Matches(handler, useCapture))
                    return false;
            SwfEventListener l = new SwfEventListener();
            l.kind = SwfEventListener.HandlerKind;
            l.handler = handler;
            l.FindInnerHandler();
            l.useCapture = useCapture;
            l.type = type;
            list.Add(l);
            OnListenerAdded(type);
            return true;
        }

        public bool RemoveListener(string type, SwfEventHandler handler) { return RemoveListener(type, handler, false); }

        public bool RemoveListener(string type, SwfEventHandler handler, bool useCapture)
        {
            if (listeners == null)
                return false;
            List<SwfEventListener> list = GetListenerList(type, false);
            int removed = 0;
            if (list != null)
            {
                for (int i = 0; i < list.Count;)
                {
                    SwfEventListener entry = list[i];
                    if (entry == null || !entry.Matches(handler, useCapture))
                    {
                        ++i;
                        continue;
                    }
                    if (dispatching)
                    {
                        // A running dispatch walks this list by index: leave a hole.
                        list[i] = null;
                        purgePending = true;
                        ++i;
                    }
                    else
                    {
                        list.RemoveAt(i);
                    }
                    ++removed;
                }
            }
            if (removed > 0)
                OnListenerRemoved(type);
            return removed > 0;
        }

        public bool HasListener(string type)
        {
            if (listeners == null || type == null)
                return false;
            List<SwfEventListener> list;
            if (!listeners.TryGetValue(type, out list))
                return false;
            foreach (SwfEventListener entry in list)
                if (entry != null)
                    return true;
            return false;
        }

        // Whether a listener was ever added: without one a dispatch does nothing.
        internal bool HasListenerTable() { return listeners != null; }

        // A new event of the type, made only when there is a listener table to hear it.
        internal bool DispatchNew(string type) { return listeners != null && Dispatch(new CEvent(type)); }

        public bool Dispatch(CEvent e)
        {
            if (e == null || e.type == null)
                return false;
            if (dispatchDepth > MaxDispatchDepth)
            {
                Debug.LogWarning("Event dispatch nested too deeply; dropped event '" + e.type + "'");
                return false;
            }
            if (listeners == null)
                return false;
            List<SwfEventListener> list = GetListenerList(e.type, true);
            if (e.originObject == null)
                e.originObject = this;
            if (e.currentObject == null)
                e.currentObject = this;
            dispatching = true;
            ++dispatchDepth;
            try
            {
                for (int i = 0; i < list.Count;)
                {
                    SwfEventListener entry = list[i];
                    if (entry == null)
                    {
                        ++i;
                        continue;
                    }
                    if (entry.Invoke(e))
                        ++i;
                    else
                        Drop(list, ref i);
                    if (e.immediateStop)
                        break;
                }
            }
            finally
            {
                // Holes are purged only once no dispatch walks the lists any more, so
                // an outer dispatch never has entries shifted under its index.
                --dispatchDepth;
                dispatching = dispatchDepth > 0;
                if (purgePending && !dispatching)
                {
                    foreach (List<SwfEventListener> entries in listeners.Values)
                        entries.RemoveAll(IsEmpty);
                    purgePending = false;
                }
            }
            return true;
        }

        // An unreachable listener leaves at once, or as a hole under a nested dispatch.
        void Drop(List<SwfEventListener> list, ref int i)
        {
            if (dispatchDepth > 1)
            {
                list[i] = null;
                purgePending = true;
                ++i;
            }
            else
            {
                list.RemoveAt(i);
            }
        }

        static bool IsEmpty(SwfEventListener entry) { return entry == null; }

        List<SwfEventListener> GetListenerList(string type, bool create)
        {
            if (listeners == null)
                listeners = new Dictionary<string, List<SwfEventListener>>();
            if (type == null)
                return null;
            List<SwfEventListener> list;
            if (listeners.TryGetValue(type, out list))
                return list;
            if (!create)
                return null;
            list = new List<SwfEventListener>();
            listeners[type] = list;
            return list;
        }
    }
}

using System;
using System.Runtime.CompilerServices;

namespace OrvexEngine
{
    public enum SendMessageOptions
    {
        RequireReceiver = 0,
        DontRequireReceiver = 1
    }

    public partial class Component
    {
        public extern Transform transform
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        public extern GameObject gameObject
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        // The components beside this one, or null when the game object has none.
        public extern Camera camera { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Light light { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Animation animation { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Renderer renderer { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern AudioSource audio { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern GUIText guiText { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Collider collider { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Component GetComponent(Type type);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern Component[] GetComponentsWithCorrectReturnType(Type type);

        public extern string tag
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SendMessage(string methodName, object value, SendMessageOptions options);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void BroadcastMessage(string methodName, object parameter, SendMessageOptions options);

        // The look-ups and message overloads below are the game object's own; a detached component
        // raises as its bound members do instead of failing on a null game object.
        GameObject attachedGameObject
        {
            get
            {
                GameObject owner = gameObject;
                if ((object)owner == null)
                    throw new OrvexException("The component is not attached to any game object!");
                return owner;
            }
        }

        public T GetComponent<T>() where T : Component
        {
            return GetComponent(typeof(T)) as T;
        }

        public Component GetComponent(string type)
        {
            return attachedGameObject.GetComponent(type);
        }

        public Component GetComponentInChildren(Type type)
        {
            return attachedGameObject.GetComponentInChildren(type);
        }

        public T GetComponentInChildren<T>() where T : Component
        {
            return attachedGameObject.GetComponentInChildren<T>();
        }

        public Component[] GetComponentsInChildren(Type type, bool includeInactive)
        {
            return attachedGameObject.GetComponentsInChildren(type, includeInactive);
        }

        public T[] GetComponentsInChildren<T>() where T : Component
        {
            return attachedGameObject.GetComponentsInChildren<T>();
        }

        public T[] GetComponents<T>() where T : Component
        {
            return (T[])GetComponentsWithCorrectReturnType(typeof(T));
        }

        public void SendMessage(string methodName)
        {
            attachedGameObject.SendMessage(methodName);
        }

        public void SendMessage(string methodName, object value)
        {
            attachedGameObject.SendMessage(methodName, value);
        }

        public void SendMessage(string methodName, SendMessageOptions options)
        {
            attachedGameObject.SendMessage(methodName, options);
        }

        public void BroadcastMessage(string methodName)
        {
            attachedGameObject.BroadcastMessage(methodName);
        }

        public void BroadcastMessage(string methodName, object parameter)
        {
            attachedGameObject.BroadcastMessage(methodName, parameter);
        }

        public void BroadcastMessage(string methodName, SendMessageOptions options)
        {
            attachedGameObject.BroadcastMessage(methodName, options);
        }
    }

    public partial class Behaviour
    {
        public extern bool enabled
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        // The enabled flags of many behaviours in one call: state i is 2 when behaviour i is
        // enabled, 1 when not and 0 when it is null or gone. Reads no more than both arrays hold.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void ReadEnabledStates(Behaviour[] behaviours, int count, byte[] states);
    }
}

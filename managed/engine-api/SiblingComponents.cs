namespace OrvexEngine
{
    // The components beside a component or on a game object, or null when absent.
    public partial class Component
    {
        public Camera camera { get { return GetComponent(typeof(Camera)) as Camera; } }
        public Animation animation { get { return GetComponent(typeof(Animation)) as Animation; } }
        public Collider collider { get { return GetComponent(typeof(Collider)) as Collider; } }
        public AudioSource audio { get { return GetComponent(typeof(AudioSource)) as AudioSource; } }
        public Renderer renderer { get { return GetComponent(typeof(Renderer)) as Renderer; } }
        public Light light { get { return GetComponent(typeof(Light)) as Light; } }
    }

    public sealed partial class GameObject
    {
        public Camera camera { get { return GetComponent(typeof(Camera)) as Camera; } }
        public Animation animation { get { return GetComponent(typeof(Animation)) as Animation; } }
        public Collider collider { get { return GetComponent(typeof(Collider)) as Collider; } }
        public AudioSource audio { get { return GetComponent(typeof(AudioSource)) as AudioSource; } }
        public Renderer renderer { get { return GetComponent(typeof(Renderer)) as Renderer; } }
        public Light light { get { return GetComponent(typeof(Light)) as Light; } }
    }

    public sealed class AudioListener : Behaviour
    {
    }
}

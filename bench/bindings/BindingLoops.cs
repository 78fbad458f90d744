using OrvexEngine;

namespace BindingBench
{
    public sealed class Holder
    {
        public Vector3 position;
    }

    // A script's Update as the player calls it every frame.
    public sealed class Counter : MonoBehaviour
    {
        public int updates;
        void Update() { updates++; }
    }

    public static class Loops
    {
        // Each step reads and writes the position once: two internal calls.
        public static void TransformPosition(Transform transform, int count)
        {
            for (int i = 0; i < count; i++)
            {
                Vector3 p = transform.position;
                p.x += 1.0f;
                transform.position = p;
            }
        }

        public static void FieldPosition(Holder holder, int count)
        {
            for (int i = 0; i < count; i++)
            {
                Vector3 p = holder.position;
                p.x += 1.0f;
                holder.position = p;
            }
        }
    }
}

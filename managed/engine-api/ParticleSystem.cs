using System.Collections.Generic;
using System.Runtime.CompilerServices;

namespace OrvexEngine
{
    public sealed class ParticleSystem : Component
    {
        public extern bool enableEmission
        {
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public void Play()
        {
            Play(true);
        }

        // With children: this system and those below it, down through children that have one.
        public void Play(bool withChildren)
        {
            if (withChildren)
            {
                foreach (ParticleSystem system in CollectSystems(this))
                    Internal_Play(system);
            }
            else
            {
                Internal_Play(this);
            }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_Play(ParticleSystem self);

        static ParticleSystem[] CollectSystems(ParticleSystem root)
        {
            if (!root)
                return null;
            List<ParticleSystem> systems = new List<ParticleSystem>();
            systems.Add(root);
            CollectChildSystems(root.transform, systems);
            return systems.ToArray();
        }

        static void CollectChildSystems(Transform t, List<ParticleSystem> systems)
        {
            for (int i = 0; i < t.childCount; i++)
            {
                Transform child = t.GetChild(i);
                ParticleSystem system = child.gameObject.GetComponent<ParticleSystem>();
                if (system != null)
                {
                    systems.Add(system);
                    CollectChildSystems(child, systems);
                }
            }
        }
    }
}

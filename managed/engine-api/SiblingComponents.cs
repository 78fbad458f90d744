namespace OrvexEngine
{
    // Engine classes that scripts reach only through the sibling accessors.
    public sealed class AudioListener : Behaviour
    {
    }

    public sealed class ConstantForce : Behaviour
    {
    }

    public sealed class GUITexture : GUIElement
    {
    }

    public class Joint : Component
    {
    }

    public sealed class HingeJoint : Joint
    {
    }

    public class ParticleEmitter : Component
    {
    }
}

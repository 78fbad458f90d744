namespace OrvexEngine
{
    public class Component : Object
    {
    }

    public class Behaviour : Component
    {
    }
}

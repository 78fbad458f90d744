namespace OrvexEngine
{
    public partial class Component : Object
    {
    }

    public partial class Behaviour : Component
    {
    }
}

using System;

namespace OrvexEngine
{
    // Component types that a script class needs on its game object.
    [AttributeUsage(AttributeTargets.Class, AllowMultiple = true)]
    public sealed class ComponentRequirementAttribute : Attribute
    {
        public Type m_Type0;
        public Type m_Type1;
        public Type m_Type2;

        public ComponentRequirementAttribute(Type requiredComponent)
        {
            m_Type0 = requiredComponent;
        }

        public ComponentRequirementAttribute(Type requiredComponent, Type requiredComponent2)
        {
            m_Type0 = requiredComponent;
            m_Type1 = requiredComponent2;
        }

        public ComponentRequirementAttribute(Type requiredComponent, Type requiredComponent2, Type requiredComponent3)
        {
            m_Type0 = requiredComponent;
            m_Type1 = requiredComponent2;
            m_Type2 = requiredComponent3;
        }
    }

    // Marks a script class whose scripts also run in edit mode.
    [AttributeUsage(AttributeTargets.Class)]
    public sealed class EditModeExecutionAttribute : Attribute
    {
    }

    public sealed class TypeTripleAttribute : Attribute
    {
        public Type m_Type0;
        public Type m_Type1;
        public Type m_Type2;

        public TypeTripleAttribute(Type type)
        {
            m_Type0 = type;
        }
    }

    [AttributeUsage(AttributeTargets.Field)]
    public sealed class SerializeField : Attribute
    {
    }

    [AttributeUsage(AttributeTargets.Field)]
    public sealed class HideInInspector : Attribute
    {
    }

    [AttributeUsage(AttributeTargets.Class)]
    public sealed class SerializePrivateVariables : Attribute
    {
    }

    // On OnRenderImage: the filter runs after the opaque part of the scene.
    [AttributeUsage(AttributeTargets.Method)]
    public sealed class ImageEffectOpaque : Attribute
    {
    }

    // On OnRenderImage: the filter turns an HDR picture into an LDR one.
    [AttributeUsage(AttributeTargets.Method)]
    public sealed class ImageEffectTransformsToLDR : Attribute
    {
    }
}

namespace OrvexEngine
{
    // Carries no behaviour: nothing at run time reads it.
    public sealed class EngineMarkerAttribute : Attribute
    {
        public EngineMarkerAttribute()
        {
        }
    }
}

namespace OrvexEngineSupport
{
    public enum RuleKind
    {
        None
    }

    // One rule text, given as it stands or as the name of a rule kind.
    public sealed class RuleTextAttribute : Attribute
    {
        string m_Rule;

        public RuleTextAttribute(string rule)
        {
            m_Rule = rule;
        }

        public RuleTextAttribute(RuleKind kind)
        {
            m_Rule = kind.ToString();
        }

        public override string ToString()
        {
            return m_Rule;
        }
    }
}

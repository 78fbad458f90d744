using System;
using System.Collections.Generic;

namespace OrvexEngine
{
    // Attribute queries on script classes; the engine calls both methods by name.
    internal static class AttributeHelperEngine
    {
        static Type[] GetRequiredComponents(Type klass)
        {
            List<Type> result = null;
            for (Type t = klass; t != null && t != typeof(MonoBehaviour); t = t.BaseType)
            {
                object[] attrs = t.GetCustomAttributes(typeof(ComponentRequirementAttribute), false);
                foreach (ComponentRequirementAttribute attr in attrs)
                {
                    if (result == null && attrs.Length == 1 && t.BaseType == typeof(MonoBehaviour))
                        return new Type[] { attr.m_Type0, attr.m_Type1, attr.m_Type2 };
                    if (result == null)
                        result = new List<Type>();
                    if (attr.m_Type0 != null)
                        result.Add(attr.m_Type0);
                    if (attr.m_Type1 != null)
                        result.Add(attr.m_Type1);
                    if (attr.m_Type2 != null)
                        result.Add(attr.m_Type2);
                }
            }
            return result == null ? null : result.ToArray();
        }

        static bool CheckIsEditorScript(Type klass)
        {
            for (Type t = klass; t != null && t != typeof(MonoBehaviour); t = t.BaseType)
            {
                if (t.GetCustomAttributes(typeof(EditModeExecutionAttribute), false).Length > 0)
                    return true;
            }
            return false;
        }
    }
}

using System;
using System.Runtime.Serialization;

namespace OrvexEngine
{
    [Serializable]
    public class OrvexException : SystemException
    {
        const int Result = unchecked((int)0x80004003);
        int unused;

        public OrvexException() : base("An engine error occurred.")
        {
            HResult = Result;
        }

        public OrvexException(string message) : base(message)
        {
            HResult = Result;
        }

        protected OrvexException(SerializationInfo info, StreamingContext context) : base(info, context)
        {
        }
    }
}

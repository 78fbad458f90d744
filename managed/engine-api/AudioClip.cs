using System;
using System.Runtime.CompilerServices;

namespace OrvexEngine
{
    public sealed class AudioClip : Object
    {
        public delegate void PCMReaderCallback(float[] data);
        public delegate void PCMSetPositionCallback(int position);

        PCMReaderCallback m_PCMReaderCallback;
        PCMSetPositionCallback m_PCMSetPositionCallback;

        public AudioClip() {}

        public extern float length { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int samples { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int channels { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int frequency { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool isReadyToPlay { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void GetData(float[] data, int offsetSamples);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetData(float[] data, int offsetSamples);

        public static AudioClip MakeScriptClip(string name, int lengthSamples, int channels, int frequency, bool is3D, bool stream)
        {
            return MakeScriptClip(name, lengthSamples, channels, frequency, is3D, stream, null, null);
        }

        public static AudioClip MakeScriptClip(string name, int lengthSamples, int channels, int frequency, bool is3D, bool stream, PCMReaderCallback reader)
        {
            return MakeScriptClip(name, lengthSamples, channels, frequency, is3D, stream, reader, null);
        }

        public static AudioClip MakeScriptClip(string name, int lengthSamples, int channels, int frequency, bool is3D, bool stream, PCMReaderCallback reader, PCMSetPositionCallback setPosition)
        {
            AudioClip clip = Construct_Internal();
            if (reader != null)
                clip.sampleReader += reader;
            if (setPosition != null)
                clip.positionSetter += setPosition;
            clip.Init_Internal(name, lengthSamples, channels, frequency, is3D, stream);
            return clip;
        }

        event PCMReaderCallback sampleReader
        {
            add { m_PCMReaderCallback = (PCMReaderCallback)Delegate.Combine(m_PCMReaderCallback, value); }
            remove { m_PCMReaderCallback = (PCMReaderCallback)Delegate.Remove(m_PCMReaderCallback, value); }
        }

        event PCMSetPositionCallback positionSetter
        {
            add { m_PCMSetPositionCallback = (PCMSetPositionCallback)Delegate.Combine(m_PCMSetPositionCallback, value); }
            remove { m_PCMSetPositionCallback = (PCMSetPositionCallback)Delegate.Remove(m_PCMSetPositionCallback, value); }
        }

        // Called by the engine on the audio kit's threads.
        void InvokePCMReaderCallback_Internal(float[] data)
        {
            if (m_PCMReaderCallback != null)
                m_PCMReaderCallback(data);
        }

        void InvokePCMSetPositionCallback_Internal(int position)
        {
            if (m_PCMSetPositionCallback != null)
                m_PCMSetPositionCallback(position);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern AudioClip Construct_Internal();

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Init_Internal(string name, int lengthSamples, int channels, int frequency, bool is3D, bool stream);
    }
}

using System;
using System.Runtime.CompilerServices;

namespace OrvexEngine
{
    // Marks a script method that peers may call by name.
    [AttributeUsage(AttributeTargets.Method, AllowMultiple = true)]
    public sealed class RPC : Attribute
    {
    }

    // A connected player as scripts see it: the server is player 0.
    public struct NetworkPlayer
    {
        internal int index;

        public NetworkPlayer(int index) { this.index = index; }

        public override string ToString() { return index.ToString(); }
        public override int GetHashCode() { return index; }
        public override bool Equals(object other) { return other is NetworkPlayer && ((NetworkPlayer)other).index == index; }
        public static bool operator ==(NetworkPlayer a, NetworkPlayer b) { return a.index == b.index; }
        public static bool operator !=(NetworkPlayer a, NetworkPlayer b) { return a.index != b.index; }
    }

    // The network identity of a view: field for field the engine's record.
    public struct NetworkViewID
    {
        int m_LevelPrefix;
        int m_ID;
        int m_Type;

        public static NetworkViewID unassigned { get { return new NetworkViewID(); } }
        public bool isMine { get { return Internal_IsMine(this); } }
        public NetworkPlayer owner { get { return new NetworkPlayer(Internal_GetOwner(this)); } }

        public override string ToString() { return Internal_GetString(this); }
        public override int GetHashCode() { return m_LevelPrefix ^ m_ID ^ m_Type; }
        public override bool Equals(object other) { return other is NetworkViewID && (NetworkViewID)other == this; }
        public static bool operator ==(NetworkViewID a, NetworkViewID b)
        {
            return a.m_LevelPrefix == b.m_LevelPrefix && a.m_ID == b.m_ID && a.m_Type == b.m_Type;
        }
        public static bool operator !=(NetworkViewID a, NetworkViewID b) { return !(a == b); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool Internal_IsMine(NetworkViewID value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern int Internal_GetOwner(NetworkViewID value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern string Internal_GetString(NetworkViewID value);
    }

    // What a network call or state message tells the script: field for field the engine's record.
    public struct NetworkMessageInfo
    {
        double m_TimeStamp;
        NetworkPlayer m_Sender;
        NetworkViewID m_ViewID;

        public double timestamp { get { return m_TimeStamp; } }
        public NetworkPlayer sender { get { return m_Sender; } }
        public NetworkViewID viewID { get { return m_ViewID; } }
    }

    public enum NetworkDisconnection
    {
        LostConnection = 20,
        Disconnected = 19,
    }

    public enum NetworkConnectionError
    {
        NoError = 0,
        RSAPublicKeyMismatch = 21,
        InvalidPassword = 23,
        ConnectionFailed = 15,
        TooManyConnectedPlayers = 18,
        ConnectionBanned = 22,
        AlreadyConnectedToServer = 16,
        AlreadyConnectedToAnotherServer = -1,
        CreateSocketOrThreadFailure = -2,
        IncorrectParameters = -3,
        EmptyConnectTarget = -4,
        InternalDirectConnectFailed = -5,
        NATTargetNotConnected = 69,
        NATTargetConnectionLost = 71,
        NATPunchthroughFailed = 73,
    }

    public enum MasterServerEvent
    {
        RegistrationFailedGameName = 0,
        RegistrationFailedGameType = 1,
        RegistrationFailedNoServer = 2,
        RegistrationSucceeded = 3,
        HostListReceived = 4,
    }

    // A host found on the master server.
    public sealed class HostData
    {
        int m_Nat;
        string m_GameType;
        string m_GameName;
        int m_ConnectedPlayers;
        int m_PlayerLimit;
        string[] m_IP;
        int m_Port;
        bool m_PasswordProtected;
        string m_Comment;
        string m_GUID;

        public bool useNat { get { return m_Nat != 0; } }
        public string gameType { get { return m_GameType; } }
        public string gameName { get { return m_GameName; } }
        public int connectedPlayers { get { return m_ConnectedPlayers; } }
        public int playerLimit { get { return m_PlayerLimit; } }
        public string[] ip { get { return m_IP; } }
        public int port { get { return m_Port; } }
        public bool passwordProtected { get { return m_PasswordProtected; } }
        public string comment { get { return m_Comment; } }
        public string guid { get { return m_GUID; } }
    }

    // The stream handed to OnSerializeNetworkView: every Serialize writes when the owner sends and
    // reads when a peer receives, in the same order on both sides.
    public sealed class BitStream
    {
        internal IntPtr m_Ptr;

        public bool isReading { get { return Internal_IsReading(); } }
        public bool isWriting { get { return !Internal_IsReading(); } }

        public void Serialize(ref bool value) { Serializeb(ref value); }
        public void Serialize(ref int value) { Serializei(ref value); }
        public void Serialize(ref float value) { Serializef(ref value, 0.00001F); }
        public void Serialize(ref float value, float maxDelta) { Serializef(ref value, maxDelta); }
        public void Serialize(ref Vector3 value) { Serializev(ref value, 0.00001F); }
        public void Serialize(ref Vector3 value, float maxDelta) { Serializev(ref value, maxDelta); }
        public void Serialize(ref Quaternion value) { Serializeq(ref value, 0.00001F); }
        public void Serialize(ref Quaternion value, float maxDelta) { Serializeq(ref value, maxDelta); }
        public void Serialize(ref NetworkPlayer value) { Serializei(ref value.index); }
        public void Serialize(ref NetworkViewID viewID) { Serializen(ref viewID); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern bool Internal_IsReading();
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Serializeb(ref bool value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Serializei(ref int value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Serializef(ref float value, float maxDelta);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Serializev(ref Vector3 value, float maxDelta);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Serializeq(ref Quaternion value, float maxDelta);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Serializen(ref NetworkViewID value);
    }

    public sealed class NetworkView : Behaviour
    {
        public NetworkViewID viewID
        {
            get { NetworkViewID id; INTERNAL_get_viewID(out id); return id; }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_get_viewID(out NetworkViewID value);
    }
}

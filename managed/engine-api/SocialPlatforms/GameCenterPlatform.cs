using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;
using OrvexEngine.SocialPlatforms.Basic;

namespace OrvexEngine.SocialPlatforms.GameCenter
{
    static class GcDates
    {
        public static DateTime FromUnixSeconds(int seconds)
        {
            return new DateTime(1970, 1, 1, 0, 0, 0, 0).AddSeconds((double)seconds);
        }
    }

    // The records below are written by the engine field by field: keep their order and widths.
    [StructLayout(LayoutKind.Sequential)]
    public struct GcUserProfileData
    {
        public string userName;
        public string userID;
        public int isFriend;
        public Texture2D image;

        public BasicUserProfile MakeProfile()
        {
            return new BasicUserProfile(userName, userID, isFriend == 1, ProfileState.Offline, image);
        }

        public void StoreInto(IUserProfile[] array, int index)
        {
            if (index >= 0 && index < array.Length)
                array[index] = MakeProfile();
            else
                Debug.Log("Failed to store user profile: index out of range.");
        }
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct GcAchievementDescriptionData
    {
        public string m_Identifier;
        public string m_Title;
        public Texture2D m_Image;
        public string m_AchievedDescription;
        public string m_UnachievedDescription;
        public int m_Hidden;
        public int m_Points;

        public BasicAchievementDescription MakeDescription()
        {
            return new BasicAchievementDescription(m_Identifier, m_Title, m_Image, m_AchievedDescription,
                                                   m_UnachievedDescription, m_Hidden != 0, m_Points);
        }
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct GcAchievementData
    {
        public string m_Identifier;
        public double m_PercentCompleted;
        public int m_Completed;
        public int m_Hidden;
        public int m_LastReportedDate;

        public BasicAchievement MakeAchievement()
        {
            return new BasicAchievement(m_Identifier, m_PercentCompleted, m_Completed != 0, m_Hidden != 0,
                                        GcDates.FromUnixSeconds(m_LastReportedDate));
        }
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct GcScoreData
    {
        public string m_Category;
        public int m_ValueLow;
        public int m_ValueHigh;
        public int m_Date;
        public string m_FormattedValue;
        public string m_PlayerID;
        public int m_Rank;

        public BasicScore MakeScore()
        {
            long value = ((long)m_ValueHigh << 32) | (long)(uint)m_ValueLow;
            return new BasicScore(m_Category, value, m_PlayerID, GcDates.FromUnixSeconds(m_Date), m_FormattedValue, m_Rank);
        }
    }

    [StructLayout(LayoutKind.Sequential)]
    public class GcLeaderboard
    {
        IntPtr m_InternalLeaderboard;
        BasicLeaderboard m_GenericLeaderboard;

        internal GcLeaderboard(BasicLeaderboard board)
        {
            m_GenericLeaderboard = board;
        }

        ~GcLeaderboard()
        {
            Dispose();
        }

        internal bool Contains(BasicLeaderboard board)
        {
            return object.ReferenceEquals(m_GenericLeaderboard, board);
        }

        internal void SetScores(GcScoreData[] scoreDatas)
        {
            if (m_GenericLeaderboard == null)
                return;
            IScore[] scores = new IScore[scoreDatas.Length];
            for (int i = 0; i < scoreDatas.Length; i++)
                scores[i] = scoreDatas[i].MakeScore();
            m_GenericLeaderboard.SetScores(scores);
        }

        internal void SetLocalScore(GcScoreData scoreData)
        {
            if (m_GenericLeaderboard != null)
                m_GenericLeaderboard.SetLocalUserScore(scoreData.MakeScore());
        }

        internal void SetMaxRange(uint maxRange)
        {
            if (m_GenericLeaderboard != null)
                m_GenericLeaderboard.SetMaxRange(maxRange);
        }

        internal void SetTitle(string title)
        {
            if (m_GenericLeaderboard != null)
                m_GenericLeaderboard.SetTitle(title);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern void Internal_LoadScores(string category, int from, int count, int playerScope, int timeScope);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern void Internal_LoadScoresWithUsers(string category, int timeScope, string[] userIDs);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern bool Loading();

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern void Dispose();
    }

    public class GameCenterPlatform : ISocialService
    {
        static Action<bool> s_AuthenticateCallback;
        static Action<bool> s_FriendsCallback;
        static Action<IAchievementDescription[]> s_AchievementDescriptionLoaderCallback;
        static Action<IAchievement[]> s_AchievementLoaderCallback;
        static Action<bool> s_ProgressCallback;
        static Action<bool> s_ScoreCallback;
        static Action<IScore[]> s_ScoreLoaderCallback;
        static Action<bool> s_LeaderboardCallback;
        static Action<IUserProfile[]> s_UsersCallback;
        static IAchievementDescription[] s_adCache;
        static IUserProfile[] s_friends;
        static IUserProfile[] s_users;
        static Action<bool> s_ResetAchievements;
        static BasicLocalUser m_LocalUser;
        static List<GcLeaderboard> m_GcBoards;

        const string kNotAuthenticated = "User not authenticated.";

        static GameCenterPlatform()
        {
            s_adCache = new IAchievementDescription[0];
            s_friends = new IUserProfile[0];
            s_users = new IUserProfile[0];
            m_GcBoards = new List<GcLeaderboard>();
        }

        // Entry points the engine calls by name.
        static void ClearAchievementDescriptions(int size)
        {
            if (s_adCache == null || s_adCache.Length != size)
                s_adCache = new IAchievementDescription[size];
        }

        static void SetAchievementDescription(GcAchievementDescriptionData data, int number)
        {
            s_adCache[number] = data.MakeDescription();
        }

        static void SetAchievementDescriptionImage(Texture2D texture, int number)
        {
            if (s_adCache.Length <= number || number < 0)
            {
                Debug.Log("Achievement description image index out of range: no such entry");
                return;
            }
            ((BasicAchievementDescription)s_adCache[number]).SetImage(texture);
        }

        static void TriggerAchievementDescriptionCallback()
        {
            if (s_AchievementDescriptionLoaderCallback != null && s_adCache != null)
            {
                if (s_adCache.Length == 0)
                    Debug.Log("No achievement descriptions returned.");
                s_AchievementDescriptionLoaderCallback(s_adCache);
            }
        }

        static void AuthenticateCallbackWrapper(int result)
        {
            if (s_AuthenticateCallback != null)
            {
                PopulateLocalUser();
                s_AuthenticateCallback(result == 1);
            }
        }

        static void ClearFriends(int size)
        {
            ResizeProfileArray(ref s_friends, size);
        }

        static void SetFriends(GcUserProfileData data, int number)
        {
            data.StoreInto(s_friends, number);
        }

        static void SetFriendImage(Texture2D texture, int number)
        {
            SetProfileImageAt(texture, number, ref s_friends);
        }

        static void TriggerFriendsCallbackWrapper(int result)
        {
            if (s_friends != null)
            {
                if (m_LocalUser == null)
                    m_LocalUser = new BasicLocalUser();
                m_LocalUser.SetFriends(s_friends);
            }
            if (s_FriendsCallback != null)
                s_FriendsCallback(result == 1);
        }

        static void AchievementCallbackWrapper(GcAchievementData[] result)
        {
            if (s_AchievementLoaderCallback == null)
                return;
            if (result.Length == 0)
                Debug.Log("No achievements returned.");
            IAchievement[] achievements = new IAchievement[result.Length];
            for (int i = 0; i < result.Length; i++)
                achievements[i] = result[i].MakeAchievement();
            s_AchievementLoaderCallback(achievements);
        }

        static void ProgressCallbackWrapper(bool success)
        {
            if (s_ProgressCallback != null)
                s_ProgressCallback(success);
        }

        static void ScoreCallbackWrapper(bool success)
        {
            if (s_ScoreCallback != null)
                s_ScoreCallback(success);
        }

        static void ScoreLoaderCallbackWrapper(GcScoreData[] result)
        {
            if (s_ScoreLoaderCallback == null)
                return;
            IScore[] scores = new IScore[result.Length];
            for (int i = 0; i < result.Length; i++)
                scores[i] = result[i].MakeScore();
            s_ScoreLoaderCallback(scores);
        }

        static void LeaderboardCallbackWrapper(bool success)
        {
            if (s_LeaderboardCallback != null)
                s_LeaderboardCallback(success);
        }

        static void ClearUsers(int size)
        {
            ResizeProfileArray(ref s_users, size);
        }

        static void SetUser(GcUserProfileData data, int number)
        {
            data.StoreInto(s_users, number);
        }

        static void SetUserImage(Texture2D texture, int number)
        {
            SetProfileImageAt(texture, number, ref s_users);
        }

        static void TriggerUsersCallbackWrapper()
        {
            if (s_UsersCallback != null)
                s_UsersCallback(s_users);
        }

        static void TriggerResetAchievementCallback(bool result)
        {
            if (s_ResetAchievements != null)
                s_ResetAchievements(result);
        }

        static void ResizeProfileArray(ref IUserProfile[] array, int size)
        {
            if (array == null || array.Length != size)
                array = new IUserProfile[size];
        }

        static void SetProfileImageAt(Texture2D texture, int number, ref IUserProfile[] array)
        {
            if (array.Length <= number || number < 0)
            {
                Debug.Log("Image index outside the profiles array.");
                texture = new Texture2D(76, 76);
            }
            if (array.Length > number && number >= 0 && array[number] != null)
                ((BasicUserProfile)array[number]).SetImage(texture);
            else
                Debug.Log("Image not set: no profile slot at the index.");
        }

        static bool RequireAuthenticated()
        {
            if (((ILocalPlayer)GetLocalUser()).authenticated)
                return true;
            Debug.Log(kNotAuthenticated);
            return false;
        }

        static void PopulateLocalUser()
        {
            m_LocalUser.SetAuthenticated(Internal_Authenticated());
            m_LocalUser.SetUserName(Internal_UserName());
            m_LocalUser.SetUserID(Internal_UserID());
            m_LocalUser.SetUnderage(Internal_Underage());
            m_LocalUser.SetImage(Internal_UserImage());
        }

        public static BasicLocalUser GetLocalUser()
        {
            if (m_LocalUser == null)
                m_LocalUser = new BasicLocalUser();
            if (Internal_Authenticated() && m_LocalUser.id == "0")
                PopulateLocalUser();
            return m_LocalUser;
        }

        public ILocalPlayer localUser { get { return GetLocalUser(); } }

        public void LoadUsers(string[] userIDs, Action<IUserProfile[]> callback)
        {
            if (!RequireAuthenticated())
            {
                callback(new IUserProfile[0]);
                return;
            }
            s_UsersCallback = callback;
            Internal_LoadUsers(userIDs);
        }

        public void ReportProgress(string id, double progress, Action<bool> callback)
        {
            if (!RequireAuthenticated())
            {
                callback(false);
                return;
            }
            s_ProgressCallback = callback;
            Internal_ReportProgress(id, progress);
        }

        public void LoadAchievementDescriptions(Action<IAchievementDescription[]> callback)
        {
            if (!RequireAuthenticated())
            {
                callback(new IAchievementDescription[0]);
                return;
            }
            s_AchievementDescriptionLoaderCallback = callback;
            Internal_LoadAchievementDescriptions();
        }

        public void LoadAchievements(Action<IAchievement[]> callback)
        {
            if (!RequireAuthenticated())
            {
                callback(new IAchievement[0]);
                return;
            }
            s_AchievementLoaderCallback = callback;
            Internal_LoadAchievements();
        }

        public IAchievement CreateAchievement() { return new BasicAchievement(); }

        public void ReportScore(long score, string board, Action<bool> callback)
        {
            if (!RequireAuthenticated())
            {
                callback(false);
                return;
            }
            s_ScoreCallback = callback;
            Internal_ReportScore(score, board);
        }

        public void LoadScores(string category, Action<IScore[]> callback)
        {
            if (!RequireAuthenticated())
            {
                callback(new IScore[0]);
                return;
            }
            s_ScoreLoaderCallback = callback;
            Internal_LoadScores(category);
        }

        public ILeaderboardInfo CreateLeaderboard() { return new BasicLeaderboard(); }

        public void ShowAchievementsUI() { Internal_ShowAchievementsUI(); }

        public void ShowLeaderboardUI() { Internal_ShowLeaderboardUI(); }

        public void Authenticate(ILocalPlayer user, Action<bool> callback)
        {
            s_AuthenticateCallback = callback;
            Internal_Authenticate();
        }

        public void LoadFriends(ILocalPlayer user, Action<bool> callback)
        {
            s_FriendsCallback = callback;
            Internal_LoadFriends();
        }

        public void LoadScores(ILeaderboardInfo board, Action<bool> callback)
        {
            if (!RequireAuthenticated())
            {
                callback(false);
                return;
            }
            s_LeaderboardCallback = callback;
            BasicLeaderboard generic = (BasicLeaderboard)board;
            GcLeaderboard query = new GcLeaderboard(generic);
            m_GcBoards.Add(query);
            if (generic.GetUserFilter().Length > 0)
                query.Internal_LoadScoresWithUsers(board.id, (int)board.timeScope, generic.GetUserFilter());
            else
                query.Internal_LoadScores(board.id, board.range.from, board.range.count, (int)board.playerScope, (int)board.timeScope);
        }

        public bool GetLoading(ILeaderboardInfo board) { return IsLeaderboardLoading(board); }

        public bool IsLeaderboardLoading(ILeaderboardInfo board)
        {
            if (!RequireAuthenticated())
                return false;
            foreach (GcLeaderboard query in m_GcBoards)
            {
                if (query.Contains((BasicLeaderboard)board))
                    return query.Loading();
            }
            return false;
        }

        public static void ResetAllAchievements(Action<bool> callback)
        {
            s_ResetAchievements = callback;
            Internal_ResetAllAchievements();
        }

        public static void ShowDefaultAchievementBanner(bool value)
        {
            Internal_ShowDefaultAchievementBanner(value);
        }

        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void Internal_Authenticate();
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern bool Internal_Authenticated();
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern string Internal_UserName();
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern string Internal_UserID();
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern bool Internal_Underage();
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern Texture2D Internal_UserImage();
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void Internal_LoadFriends();
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void Internal_LoadUsers(string[] userIds);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void Internal_LoadAchievementDescriptions();
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void Internal_LoadAchievements();
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void Internal_ReportProgress(string id, double progress);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void Internal_ReportScore(long score, string category);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void Internal_LoadScores(string category);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void Internal_ShowAchievementsUI();
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void Internal_ShowLeaderboardUI();
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void Internal_ResetAllAchievements();
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void Internal_ShowDefaultAchievementBanner(bool value);
    }
}

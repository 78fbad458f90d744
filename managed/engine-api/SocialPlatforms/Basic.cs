using System;

namespace OrvexEngine.SocialPlatforms.Basic
{
    static class Placeholder
    {
        public const string Id = "unknown";
        public const string UserId = "0";
        public const string UserName = "Uninitialized";
        public const string Separator = " - ";
    }

    public class BasicAchievement : IAchievement
    {
        string m_Id;
        double m_PercentCompleted;
        bool m_Completed;
        bool m_Hidden;
        DateTime m_LastReportedDate;

        public BasicAchievement(string id, double percent, bool completed, bool hidden, DateTime date)
        {
            m_Id = id;
            m_PercentCompleted = percent;
            m_Completed = completed;
            m_Hidden = hidden;
            m_LastReportedDate = date;
        }

        public BasicAchievement(string id, double percent) : this(id, percent, false, false, new DateTime(0)) {}

        public BasicAchievement() : this(Placeholder.Id, 0.0) {}

        public string id { get { return m_Id; } set { m_Id = value; } }
        public double percentCompleted { get { return m_PercentCompleted; } set { m_PercentCompleted = value; } }
        public bool completed { get { return m_Completed; } }
        public bool hidden { get { return m_Hidden; } }
        public DateTime lastReportedDate { get { return m_LastReportedDate; } }

        public override string ToString()
        {
            string s = Placeholder.Separator;
            return m_Id + s + m_PercentCompleted + s + m_Completed + s + m_Hidden + s + m_LastReportedDate;
        }
    }

    public class BasicAchievementDescription : IAchievementDescription
    {
        string m_Id;
        string m_Title;
        Texture2D m_Image;
        string m_AchievedDescription;
        string m_UnachievedDescription;
        bool m_Hidden;
        int m_Points;

        public BasicAchievementDescription(string id, string title, Texture2D image, string achievedDescription,
                                           string unachievedDescription, bool hidden, int points)
        {
            m_Id = id;
            m_Title = title;
            m_Image = image;
            m_AchievedDescription = achievedDescription;
            m_UnachievedDescription = unachievedDescription;
            m_Hidden = hidden;
            m_Points = points;
        }

        public void SetImage(Texture2D image) { m_Image = image; }

        public string id { get { return m_Id; } set { m_Id = value; } }
        public string title { get { return m_Title; } }
        public string achievedDescription { get { return m_AchievedDescription; } }
        public string unachievedDescription { get { return m_UnachievedDescription; } }
        public bool hidden { get { return m_Hidden; } }
        public int points { get { return m_Points; } }

        public override string ToString()
        {
            string s = Placeholder.Separator;
            return m_Id + s + m_Title + s + m_AchievedDescription + s + m_UnachievedDescription + s + m_Points + s + m_Hidden;
        }
    }

    public class BasicScore : IScore
    {
        string m_LeaderboardID;
        long m_Value;
        string m_UserID;
        DateTime m_Date;
        string m_FormattedValue;
        int m_Rank;

        public BasicScore(string leaderboardID, long value, string userID, DateTime date, string formattedValue, int rank)
        {
            m_LeaderboardID = leaderboardID;
            m_Value = value;
            m_UserID = userID;
            m_Date = date;
            m_FormattedValue = formattedValue;
            m_Rank = rank;
        }

        public BasicScore(string leaderboardID, long value) : this(leaderboardID, value, Placeholder.UserId, DateTime.Now, "", -1) {}

        public string leaderboardID { get { return m_LeaderboardID; } set { m_LeaderboardID = value; } }
        public long value { get { return m_Value; } set { m_Value = value; } }
        public string userID { get { return m_UserID; } }
        public DateTime date { get { return m_Date; } }
        public string formattedValue { get { return m_FormattedValue; } }
        public int rank { get { return m_Rank; } }

        public override string ToString()
        {
            return "Rank: '" + m_Rank + "' Value: '" + m_Value + "' Category: '" + m_LeaderboardID + "' PlayerID: '" +
                   m_UserID + "' Date: '" + m_Date + "'";
        }
    }

    public class BasicLeaderboard : ILeaderboardInfo
    {
        IScore m_LocalUserScore;
        IScore[] m_Scores;
        string m_Title;
        string[] m_UserIDs;
        string m_Id;
        bool m_Loading;
        uint m_MaxRange;
        LeaderboardPlayerScope m_PlayerScope;
        Range m_Range;
        LeaderboardTimeScope m_TimeScope;

        public BasicLeaderboard()
        {
            m_Id = Placeholder.Id;
            m_Title = Placeholder.Id;
            m_Range = new Range(1, 10);
            m_PlayerScope = LeaderboardPlayerScope.Global;
            m_TimeScope = LeaderboardTimeScope.AllTime;
            m_Loading = false;
            m_LocalUserScore = new BasicScore(Placeholder.Id, 0);
            m_MaxRange = 0;
            m_Scores = new IScore[0];
            m_UserIDs = new string[0];
        }

        public void SetLocalUserScore(IScore score) { m_LocalUserScore = score; }
        public void SetMaxRange(uint maxRange) { m_MaxRange = maxRange; }
        public void SetScores(IScore[] scores) { m_Scores = scores; }
        public void SetTitle(string title) { m_Title = title; }
        public string[] GetUserFilter() { return m_UserIDs; }
        public void SetUserFilter(string[] userIDs) { m_UserIDs = userIDs; }

        public IScore localUserScore { get { return m_LocalUserScore; } }
        public IScore[] scores { get { return m_Scores; } }
        public string title { get { return m_Title; } }
        public uint maxRange { get { return m_MaxRange; } }
        public bool loading { get { return m_Loading; } }
        public string id { get { return m_Id; } set { m_Id = value; } }
        public LeaderboardPlayerScope playerScope { get { return m_PlayerScope; } set { m_PlayerScope = value; } }
        public Range range { get { return m_Range; } set { m_Range = value; } }
        public LeaderboardTimeScope timeScope { get { return m_TimeScope; } set { m_TimeScope = value; } }

        public override string ToString()
        {
            return "ID: '" + m_Id + "' Title: '" + m_Title + "' Loading: '" + m_Loading + "' Range: [" + m_Range.from + "," +
                   m_Range.count + "] MaxRange: '" + m_MaxRange + "' Scores: '" + m_Scores.Length + "' PlayerScope: '" +
                   m_PlayerScope + "' TimeScope: '" + m_TimeScope + "' UserFilter: '" + m_UserIDs.Length + "'";
        }
    }

    public class BasicUserProfile : IUserProfile
    {
        protected string m_UserName;
        protected string m_ID;
        protected Texture2D m_Image;
        protected bool m_IsFriend;
        protected ProfileState m_State;

        public BasicUserProfile(string name, string id, bool isFriend, ProfileState state, Texture2D image)
        {
            m_UserName = name;
            m_ID = id;
            m_IsFriend = isFriend;
            m_State = state;
            m_Image = image;
        }

        public BasicUserProfile() : this(Placeholder.UserName, Placeholder.UserId, false, ProfileState.Offline, new Texture2D(32, 32)) {}

        public void SetUserName(string name) { m_UserName = name; }
        public void SetUserID(string id) { m_ID = id; }
        public void SetImage(Texture2D image) { m_Image = image; }

        public string userName { get { return m_UserName; } }
        public string id { get { return m_ID; } }
        public bool isFriend { get { return m_IsFriend; } }
        public ProfileState state { get { return m_State; } }
        public Texture2D image { get { return m_Image; } }

        public override string ToString()
        {
            string s = Placeholder.Separator;
            return m_ID + s + m_UserName + s + m_IsFriend + s + m_State;
        }
    }

    public class BasicLocalUser : BasicUserProfile, ILocalPlayer
    {
        IUserProfile[] m_Friends;
        bool m_Authenticated;
        bool m_Underage;

        public BasicLocalUser()
        {
            m_Friends = new IUserProfile[0];
            m_Authenticated = false;
            m_Underage = false;
        }

        public void SetFriends(IUserProfile[] friends) { m_Friends = friends; }
        public void SetAuthenticated(bool value) { m_Authenticated = value; }
        public void SetUnderage(bool value) { m_Underage = value; }

        public IUserProfile[] friends { get { return m_Friends; } }
        public bool authenticated { get { return m_Authenticated; } }
        public bool underage { get { return m_Underage; } }
    }
}

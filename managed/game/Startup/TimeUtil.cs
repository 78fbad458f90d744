using System;
using System.Globalization;
using OrvexEngine;

// The game's one clock. It reads the system clock until a host or a test sets it; a set
// clock then runs on with the engine's real time since start-up (in a headless run, the
// frames' time) and can be moved forward or back. Local times follow the process's time
// zone.
public class TimeUtil : MonoBehaviour
{
	public static readonly DateTime UnixEpoch = new DateTime(1970, 1, 1, 0, 0, 0, DateTimeKind.Utc);
	const double TicksPerSecond = 10000000.0;
	// The day key's game day starts at 05:00 local time.
	const int DayStartHour = 5;

	static TimeUtil instance;
	static bool clockSet;
	static long setUtcTicks;
	static double setAtRealtime;

	public static TimeUtil Instance { get { return instance; } }

	void Awake()
	{
		if (instance == null)
			instance = this;
	}

	// Sets the clock to a moment given as Unix seconds; the host's hook for a start moment
	// and for set events.
	public static void SetClockUnixSeconds(double seconds)
	{
		SetClock(UnixEpoch.AddTicks((long)Math.Round(seconds * TicksPerSecond)));
	}

	public static void SetClock(DateTime moment)
	{
		setUtcTicks = moment.ToUniversalTime().Ticks;
		setAtRealtime = Time.realtimeSinceStartup;
		clockSet = true;
	}

	// Moves the clock by some seconds (a set clock starts from the system time if it was
	// not set before).
	public static void AdvanceClock(double seconds)
	{
		DateTime now = UtcNow;
		SetClock(now.AddTicks((long)Math.Round(seconds * TicksPerSecond)));
	}

	public static void UseSystemClock() { clockSet = false; }

	public static bool IsClockSet { get { return clockSet; } }

	public static DateTime UtcNow
	{
		get
		{
			if (!clockSet)
				return DateTime.UtcNow;
			double running = Time.realtimeSinceStartup - setAtRealtime;
			return new DateTime(setUtcTicks + (long)Math.Round(running * TicksPerSecond), DateTimeKind.Utc);
		}
	}

	public static DateTime LocalNow { get { return UtcNow.ToLocalTime(); } }

	public static long NowUnixSeconds() { return (long)NowUnixSecondsDouble(); }

	public static double NowUnixSecondsDouble() { return (UtcNow - UnixEpoch).Ticks / TicksPerSecond; }

	public static long ToUnixSeconds(DateTime dateTime)
	{
		return (long)((dateTime.ToUniversalTime() - UnixEpoch).Ticks / TicksPerSecond);
	}

	public static int LocalHour() { return LocalNow.Hour; }

	public static string LocalDateText() { return LocalNow.ToString(GameNames.DateFormat, CultureInfo.InvariantCulture); }

	public static string DayKey() { return DayKeyOf(LocalNow); }

	public static string DayKeyOf(DateTime local)
	{
		return local.AddHours(-DayStartHour).ToString(GameNames.DayFormat, CultureInfo.InvariantCulture);
	}
}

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
	// The clock stays two days inside what dates can hold, so that its local time (a zone is
	// at most 14 hours off) and the game's arithmetic on it (the next day, hours either side)
	// always give a date; a moment beyond is taken as the nearest end.
	const long MarginTicks = 2 * TimeSpan.TicksPerDay;
	public static readonly DateTime EarliestMoment = new DateTime(DateTime.MinValue.Ticks + MarginTicks, DateTimeKind.Utc);
	public static readonly DateTime LatestMoment = new DateTime(DateTime.MaxValue.Ticks - MarginTicks, DateTimeKind.Utc);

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
	// and for set events. A value that is no number at all leaves the clock as it is.
	public static void SetClockUnixSeconds(double seconds)
	{
		if (double.IsNaN(seconds))
		{
			Debug.LogError("TimeUtil: a clock value that is not a number was ignored.");
			return;
		}
		SetUtcTicks(AddTicks(UnixEpoch.Ticks, seconds));
	}

	public static void SetClock(DateTime moment) { SetUtcTicks(UtcTicksOf(moment)); }

	static void SetUtcTicks(long ticks)
	{
		setUtcTicks = ClampTicks(ticks);
		setAtRealtime = Time.realtimeSinceStartup;
		clockSet = true;
	}

	// Moves the clock by some seconds (a set clock starts from the system time if it was
	// not set before).
	public static void AdvanceClock(double seconds)
	{
		if (double.IsNaN(seconds))
		{
			Debug.LogError("TimeUtil: a clock step that is not a number was ignored.");
			return;
		}
		SetUtcTicks(AddTicks(UtcNow.Ticks, seconds));
	}

	static long ClampTicks(long ticks)
	{
		return Math.Min(Math.Max(ticks, EarliestMoment.Ticks), LatestMoment.Ticks);
	}

	// Ticks plus seconds, in the clock's range; no step can overflow on the way.
	static long AddTicks(long ticks, double seconds)
	{
		const double Span = 4e11;   // seconds, more than the whole date range
		long step = (long)Math.Round(Math.Min(Math.Max(seconds, -Span), Span) * TicksPerSecond);
		if (step > LatestMoment.Ticks - ticks)
			return LatestMoment.Ticks;
		if (step < EarliestMoment.Ticks - ticks)
			return EarliestMoment.Ticks;
		return ClampTicks(ticks + step);
	}

	// A local or unspecified moment near the ends of the date range has no universal time;
	// it is taken as it stands.
	static long UtcTicksOf(DateTime moment)
	{
		if (moment.Kind == DateTimeKind.Utc)
			return moment.Ticks;
		try
		{
			return moment.ToUniversalTime().Ticks;
		}
		catch (ArgumentException)
		{
			return moment.Ticks;
		}
	}

	public static void UseSystemClock() { clockSet = false; }

	public static bool IsClockSet { get { return clockSet; } }

	public static DateTime UtcNow
	{
		get
		{
			if (!clockSet)
				return new DateTime(ClampTicks(DateTime.UtcNow.Ticks), DateTimeKind.Utc);
			double running = Time.realtimeSinceStartup - setAtRealtime;
			return new DateTime(AddTicks(setUtcTicks, running), DateTimeKind.Utc);
		}
	}

	public static DateTime LocalNow { get { return UtcNow.ToLocalTime(); } }

	public static long NowUnixSeconds() { return (long)NowUnixSecondsDouble(); }

	public static double NowUnixSecondsDouble() { return (UtcNow - UnixEpoch).Ticks / TicksPerSecond; }

	public static long ToUnixSeconds(DateTime dateTime)
	{
		return (long)((UtcTicksOf(dateTime) - UnixEpoch.Ticks) / TicksPerSecond);
	}

	public static int LocalHour() { return LocalNow.Hour; }

	public static string LocalDateText() { return LocalNow.ToString(GameNames.DateFormat, CultureInfo.InvariantCulture); }

	public static string DayKey() { return DayKeyOf(LocalNow); }

	public static string DayKeyOf(DateTime local)
	{
		long ticks = Math.Max(local.Ticks - DayStartHour * TimeSpan.TicksPerHour, 0L);
		return new DateTime(ticks, local.Kind).ToString(GameNames.DayFormat, CultureInfo.InvariantCulture);
	}
}

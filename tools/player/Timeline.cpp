/*
 * Turns timeline text into TimelineEvent records, one a line, and stops at the first line that
 * does not fit. ReadTimelineFile reads a file up to the size bound and ParseTimeline takes text
 * already in memory; both pass it to ParseTimelineLines, which numbers the lines, drops comments
 * and blank lines and gives the rest to ParseLine. ParseLine fills in one event or a reason, and
 * the two public functions put the place in front of that reason. Events stay in file order and
 * are not sorted by frame.
 */
#include "tools/player/Timeline.h"
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Events that are a single word: finding the word here settles the whole event, with no arguments
// to read.
const std::map<std::string, TimelineEvent::Kind> kSimpleEvents = {
	{ "resign", TimelineEvent::kResign }, { "become", TimelineEvent::kBecome },
	{ "background", TimelineEvent::kBackground }, { "foreground", TimelineEvent::kForeground },
	{ "memory", TimelineEvent::kMemory }, { "terminate", TimelineEvent::kTerminate } };

// The numbers are those of UIKit's UITouchPhase.
const std::map<std::string, int> kPhases = {
	{ "began", 0 }, { "moved", 1 }, { "stationary", 2 }, { "ended", 3 }, { "cancelled", 4 } };

// A word of the file quoted in a message: a line of a megabyte is not repeated whole.
std::string Quoted(const std::string& word)
{
	// A word of 50 characters is quoted as its first 40 and "...", which helps a refusal stay
	// within the 300 characters that the fuzz entry accepts.
	const size_t kMostQuoted = 40;
	return "\"" + (word.size() > kMostQuoted ? word.substr(0, kMostQuoted) + "..." : word) + "\"";
}

// Reads the frame and the event's word, then that event's own arguments. Every refusal sets `why`
// without a line number, which this function leaves to its callers.
bool ParseLine(std::istringstream& in, TimelineEvent& e, std::string& why)
{
	std::string kind;
	if (!(in >> e.frame >> kind) || e.frame < 1)
	{
		why = "expected a frame number from 1 and an event";
		return false;
	}
	auto simple = kSimpleEvents.find(kind);
	// These events may carry free text with blanks in it, so the rest of the line goes over
	// unsplit, and the check for leftover words at the end is not reached. With nothing after the
	// word, `rest` stays empty.
	if (IsDeviceServiceEventName(kind))
	{
		e.kind = TimelineEvent::kDevice;
		std::string rest;
		std::getline(in, rest);
		return ParseDeviceServiceEvent(kind, rest, e.device, why);
	}
	if (simple != kSimpleEvents.end())
		e.kind = simple->second;
	else if (kind == "touch")
	{
		e.kind = TimelineEvent::kTouch;
		std::string phase;
		// The phase is looked up only once all four values were read, and a phase that passes here
		// makes the at() below certain to find it.
		if (!(in >> e.touchID >> phase >> e.values[0] >> e.values[1]) || !kPhases.count(phase))
		{
			why = "expected: touch <id> <phase> <x> <y> [taps]";
			return false;
		}
		e.phase = kPhases.at(phase);
		// The tap count is optional. A failed read overwrites `taps` and leaves the stream failed,
		// so both are put back; without clear() the leftover check below could read nothing, and
		// "5 touch 1 began 10 20 two" would pass instead of being refused for "two".
		if (!(in >> e.taps))
		{
			in.clear();
			e.taps = 1;
		}
	}
	else if (kind == "vanish")
	{
		e.kind = TimelineEvent::kVanish;
		if (!(in >> e.touchID))
		{
			why = "expected: vanish <id>";
			return false;
		}
	}
	else if (kind == "accel")
	{
		e.kind = TimelineEvent::kAccel;
		if (!(in >> e.values[0] >> e.values[1] >> e.values[2]))
		{
			why = "expected: accel <x> <y> <z>";
			return false;
		}
	}
	else if (kind == "orientation")
	{
		e.kind = TimelineEvent::kOrientation;
		if (!(in >> e.orientation) || e.orientation < 1 || e.orientation > 6)
		{
			why = "expected: orientation <1..6>";
			return false;
		}
	}
	else if (kind == "clock-set" || kind == "clock-advance")
	{
		e.kind = kind == "clock-set" ? TimelineEvent::kClockSet : TimelineEvent::kClockAdvance;
		// Read whole, so that "1h" is refused as a value rather than read as 1 with "h" left over.
		std::string value;
		char* end = nullptr;
		if (in >> value)
			e.seconds = std::strtod(value.c_str(), &end);
		// The empty value is tested first because `end` is still null then. strtod also accepts
		// "nan" and turns "1e999" into infinity, which the last test refuses.
		if (value.empty() || *end || !std::isfinite(e.seconds))
		{
			why = kind == "clock-set" ? "clock-set takes a moment in Unix seconds" :
				"clock-advance takes a number of seconds (3600 for an hour, negative to go back)";
			if (!value.empty())
				why += ", not " + Quoted(value);
			return false;
		}
	}
	else
	{
		why = "unknown event " + Quoted(kind);
		return false;
	}
	// Whatever the event did not take is an error: "5 resign now" is refused with: unexpected
	// "now".
	std::string rest;
	if (in >> rest)
	{
		why = "unexpected " + Quoted(rest);
		return false;
	}
	return true;
}
}

namespace
{
// False with the failing line's number and why.
bool ParseTimelineLines(const std::string& text, std::vector<TimelineEvent>& events, int& failedLine, std::string& why)
{
	std::istringstream lines(text);
	std::string line;
	// Blank and comment lines are counted too, so the number is the one an editor shows.
	for (int number = 1; std::getline(lines, line); ++number)
	{
		size_t comment = line.find('#');
		if (comment != std::string::npos)
			line.erase(comment);
		// The "\r" is here for files with CRLF line ends, where getline leaves it on an otherwise
		// empty line.
		if (line.find_first_not_of(" \t\r") == std::string::npos)
			continue;
		std::istringstream in(line);
		TimelineEvent e;
		e.line = number;
		if (!ParseLine(in, e, why))
		{
			failedLine = number;
			return false;
		}
		// Events are appended as they are read, so after a refusal the list still holds those of
		// the earlier lines.
		events.push_back(e);
	}
	return true;
}
}

bool ParseTimeline(const std::string& text, std::vector<TimelineEvent>& events, std::string& error)
{
	int line = 0;
	std::string why;
	if (ParseTimelineLines(text, events, line, why))
		return true;
	error = "timeline line " + std::to_string(line) + ": " + why;
	return false;
}

namespace
{
// The file's bytes, at most one more than the bound; false with the system's reason.
bool ReadBounded(int file, std::string& text, std::string& why)
{
	char buffer[65536];
	// Going on at exactly the bound lets a file of that very size reach its end, while a larger
	// one leaves more than the bound in `text`, which is how the caller knows it. No more than one
	// buffer is read past the bound.
	while (text.size() <= kMostTimelineBytes)
	{
		const ssize_t got = ::read(file, buffer, sizeof(buffer));
		if (got == 0)
			return true;
		// A signal interrupted the read before any byte arrived, so it is simply tried again.
		if (got < 0 && errno == EINTR)
			continue;
		if (got < 0)
		{
			why = std::strerror(errno);
			return false;
		}
		text.append(buffer, size_t(got));
	}
	return true;
}
}

bool ReadTimelineFile(const std::string& path, std::vector<TimelineEvent>& events, std::string& error)
{
	const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
	if (file < 0)
	{
		error = "cannot read the timeline " + path + ": " + std::strerror(errno);
		return false;
	}
	struct stat status = {};
	std::string text, why;
	int line = 0;
	// Opening a folder for reading succeeds, so it has to be recognised here to get a message of
	// its own.
	const bool folder = ::fstat(file, &status) == 0 && S_ISDIR(status.st_mode);
	// The reason is stored in `why` before the file is closed, so close() cannot change the errno
	// it comes from.
	const bool read = !folder && ReadBounded(file, text, why);
	::close(file);
	if (folder)
		error = "the timeline " + path + " is a folder, not a file";
	else if (!read)
		error = "cannot read the timeline " + path + ": " + why;
	else if (text.size() > kMostTimelineBytes)
		error = "the timeline " + path + " is larger than " + std::to_string(kMostTimelineBytes) + " bytes";
	else if (!ParseTimelineLines(text, events, line, why))
		error = "the timeline " + path + ", line " + std::to_string(line) + ": " + why;
	else
		return true;
	return false;
}

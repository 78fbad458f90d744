#pragma once
#include <map>
#include <string>
#include <vector>

// The application bundle: its folder and the string and string-array values of
// its Info.plist (an XML property list; other value kinds are skipped).
class NSBundle
{
public:
	static NSBundle& MainBundle();

	// Reads <path>/Info.plist when there is one; a missing file leaves no values, and so does
	// one that is not a regular file, which is left unopened and named by InfoPlistFault.
	void SetBundlePath(const std::string& path);
	// Why the Info.plist there is not read, as the rest of a sentence after its name; empty
	// when it was read or is missing.
	const std::string& InfoPlistFault() const { return m_InfoPlistFault; }
	const std::string& GetBundlePath() const { return m_Path; }

	bool ParseInfoPlist(const std::string& xml);
	std::string GetInfoString(const std::string& key) const;
	std::vector<std::string> GetInfoArray(const std::string& key) const;

private:
	std::string m_Path;
	std::string m_InfoPlistFault;
	std::map<std::string, std::string> m_Strings;
	std::map<std::string, std::vector<std::string> > m_Arrays;
};

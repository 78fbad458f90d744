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

	// Reads <path>/Info.plist when there is one; a missing file leaves no values.
	void SetBundlePath(const std::string& path);
	const std::string& GetBundlePath() const { return m_Path; }

	bool ParseInfoPlist(const std::string& xml);
	std::string GetInfoString(const std::string& key) const;
	std::vector<std::string> GetInfoArray(const std::string& key) const;

private:
	std::string m_Path;
	std::map<std::string, std::string> m_Strings;
	std::map<std::string, std::vector<std::string> > m_Arrays;
};

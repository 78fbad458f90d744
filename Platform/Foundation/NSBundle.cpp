#include "Platform/Foundation/NSBundle.h"
#include "Runtime/Utilities/RegularFile.h"
#include <fcntl.h>
#include <string_view>
#include <unistd.h>

NSBundle& NSBundle::MainBundle()
{
	// Never destroyed: objects torn down at exit still reach it.
	static NSBundle* s_Instance = new NSBundle();
	return *s_Instance;
}

void NSBundle::SetBundlePath(const std::string& path)
{
	m_Path = path;
	m_Strings.clear();
	m_Arrays.clear();
	m_InfoPlistFault.clear();
	const int file = OpenRegularFile(path + "/Info.plist", O_RDONLY, &m_InfoPlistFault);
	if (file < 0)
		return;
	std::string text;
	char buffer[65536];
	for (ssize_t got; (got = read(file, buffer, sizeof(buffer))) > 0;)
		text.append(buffer, size_t(got));
	close(file);
	ParseInfoPlist(text);
}

namespace
{
// A tiny reader for the flat dictionaries that launch settings use.
class PlistReader
{
public:
	explicit PlistReader(const std::string& xml) : m_Xml(xml) {}

	// Next tag name (without brackets) and the text up to the next tag.
	bool NextTag(std::string& tag, std::string& text)
	{
		size_t open = m_Xml.find('<', m_Pos);
		if (open == std::string::npos)
			return false;
		size_t close = m_Xml.find('>', open);
		if (close == std::string::npos)
			return false;
		tag = m_Xml.substr(open + 1, close - open - 1);
		size_t next = m_Xml.find('<', close);
		text = Unescape(m_Xml.substr(close + 1, (next == std::string::npos ? m_Xml.size() : next) - close - 1));
		m_Pos = close + 1;
		return true;
	}

private:
	// One pass from left to right: text that an entity produced is never read again, and the
	// cost stays linear however many entities the text holds. Unknown entities stay as written.
	static std::string Unescape(const std::string& s)
	{
		static const struct
		{
			std::string_view entity;
			char character;
		} entities[] = { { "&lt;", '<' }, { "&gt;", '>' }, { "&quot;", '"' }, { "&apos;", '\'' }, { "&amp;", '&' } };
		std::string out;
		out.reserve(s.size());
		const std::string_view text(s);
		for (size_t p = 0; p < text.size();)
		{
			bool replaced = false;
			if (text[p] == '&')
				for (const auto& e : entities)
					if (text.compare(p, e.entity.size(), e.entity) == 0)
					{
						out += e.character;
						p += e.entity.size();
						replaced = true;
						break;
					}
			if (!replaced)
				out += text[p++];
		}
		return out;
	}

	const std::string& m_Xml;
	size_t m_Pos = 0;
};
}

bool NSBundle::ParseInfoPlist(const std::string& xml)
{
	PlistReader reader(xml);
	std::string tag, text, key;
	bool inArray = false;
	bool sawDict = false;
	while (reader.NextTag(tag, text))
	{
		if (tag == "dict")
			sawDict = true;
		else if (tag == "key")
			key = text;
		else if (tag == "string" && !key.empty())
		{
			if (inArray)
				m_Arrays[key].push_back(text);
			else
			{
				m_Strings[key] = text;
				key.clear();
			}
		}
		else if (tag == "array" && !key.empty())
		{
			inArray = true;
			m_Arrays[key];
		}
		else if (tag == "/array")
		{
			inArray = false;
			key.clear();
		}
		else if (!tag.empty() && tag[0] != '/' && tag[0] != '?' && tag[0] != '!' && tag != "plist" && !inArray)
			key.clear();  // a value of another kind
	}
	return sawDict;
}

std::string NSBundle::GetInfoString(const std::string& key) const
{
	auto it = m_Strings.find(key);
	return it == m_Strings.end() ? std::string() : it->second;
}

std::vector<std::string> NSBundle::GetInfoArray(const std::string& key) const
{
	auto it = m_Arrays.find(key);
	return it == m_Arrays.end() ? std::vector<std::string>() : it->second;
}

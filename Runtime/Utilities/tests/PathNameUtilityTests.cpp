/*
 * Checks the path helpers with tables of literal inputs and expected results, one table per group
 * of functions. Where a helper has both a string form and a pointer-and-length form, the same row
 * goes through both, so the two must agree. The failing input is streamed into the message, which
 * tells the rows apart.
 */
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/File.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(PathNameUtility, AppendPathName)
{
    struct Case { const char* a; const char* b; const char* expected; };
    // Exactly one separator ends up between the parts, whether neither, one or both bring it, and
    // an empty part adds none.
    const Case cases[] = {
        { "a/", "/b", "a/b" }, { "a", "b", "a/b" }, { "", "b", "b" }, { "a", "", "a" },
        { "a/", "b", "a/b" }, { "a", "/b", "a/b" }, { "/", "/", "/" }, { "", "", "" },
        { "/root/dir", "file.txt", "/root/dir/file.txt" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, AppendPathName(c.a, c.b)) << c.a << " + " << c.b;
    EXPECT_EQ("a\\b", AppendPathNameWithSeparator("a", "b", '\\'));
    EXPECT_EQ("file.txt", AppendPathNameExtension("file", "txt"));
    // An empty extension adds no dot either.
    EXPECT_EQ("file", AppendPathNameExtension("file", ""));
}

TEST(PathNameUtility, Extensions)
{
    struct Case { const char* path; const char* extension; const char* withoutExtension; };
    // Only a dot after the last slash counts, and only the last one: "file.tar.gz" gives "gz". A
    // trailing dot is removed although the extension is empty, and ".hidden" is all extension,
    // leaving "/abs/".
    const Case cases[] = {
        { "dir.old/file", "", "dir.old/file" },
        { "file.tar.gz", "gz", "file.tar" },
        { "a/b/c.txt", "txt", "a/b/c" },
        { "noextension", "", "noextension" },
        { "trailing.", "", "trailing" },
        { "/abs/.hidden", "hidden", "/abs/" },
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.extension, GetPathNameExtension(std::string(c.path))) << c.path;
        EXPECT_STREQ(c.extension, GetPathNameExtension(c.path, strlen(c.path))) << c.path;
        EXPECT_EQ(c.withoutExtension, DeletePathNameExtension(c.path)) << c.path;
    }
    // The range form only looks at the given characters.
    const char* text = "name.abc/more";
    // Length 8 covers "name.abc", so the slash is not seen. The result points into the original
    // text, which is why the string reads on past the range.
    EXPECT_STREQ("abc/more", GetPathNameExtension(text, 8));
}

TEST(PathNameUtility, Components)
{
    struct Case { const char* path; const char* last; const char* withoutLast; };
    // The separator before the last component goes too, so "/root" leaves an empty string, not
    // "/".
    const Case cases[] = {
        { "noslash", "noslash", "" },
        { "a/b/c", "c", "a/b" },
        { "/root", "root", "" },
        { "dir/", "", "dir" },
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.last, GetLastPathNameComponent(std::string(c.path))) << c.path;
        EXPECT_STREQ(c.last, GetLastPathNameComponent(c.path, strlen(c.path))) << c.path;
        EXPECT_EQ(c.withoutLast, DeleteLastPathNameComponent(c.path)) << c.path;
    }

    std::string windows = "C:\\data\\file";
    ConvertSeparatorsToSlashes(windows);
    EXPECT_EQ("C:/data/file", windows);
    EXPECT_EQ("a/b", ConvertToPlatformPath("a/b"));
}

TEST(PathNameUtility, Split)
{
    struct Case { const char* text; std::vector<std::string> expected; };
    // Empty pieces are dropped, wherever the separators stand.
    const Case cases[] = {
        { "a,,b,", { "a", "b" } },
        { "", {} },
        { ",,,", {} },
        { "one", { "one" } },
        { ",x,y", { "x", "y" } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Split(c.text, ',')) << c.text;
}

TEST(PathNameUtility, HiddenFileNames)
{
    struct Case { const char* name; bool hidden; };
    // Matching ignores case. "CVS" must be the whole name and ".tmp" must end it, so "cvsx",
    // "x.tmpl" and a bare "tmp" stay visible; an empty name counts as hidden.
    const Case cases[] = {
        { "CVS", true }, { "cvs", true }, { "notes~", true }, { "Data.TMP", true }, { ".hidden", true },
        { "", true }, { ".tmp", true },
        { "tmp", false }, { "x.tmpl", false }, { "cvsx", false }, { "file.txt", false }, { "Data", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.hidden, IsHiddenFileName(c.name, strlen(c.name))) << c.name;
}

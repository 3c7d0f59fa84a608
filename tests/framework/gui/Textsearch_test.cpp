/*
 * Tests the plain-text search helpers on QStrings: downward and upward search under case and
 * whole-word options, replace-all confined to a range, the replacement count message, line
 * filtering, and reading save extensions from a dialog filter string.
 */
#include <gtest/gtest.h>

#include "framework/gui/Textsearch.h"

using namespace Gui;

TEST(TextSearch, FindDownAndUp)
{
    const QString text = QStringLiteral("node 12 Node12 node_x node");
    const SearchOptions plain{false, false};
    const SearchOptions caseWord{true, true};
    EXPECT_EQ(FindDown(text, "node", 0, text.size(), plain), 0);
    EXPECT_EQ(FindDown(text, "node", 1, text.size(), plain), 8);  // case ignored
    EXPECT_EQ(FindDown(text, "node", 1, text.size(), caseWord), 22);  // not "node_x": "_" is a word character
    EXPECT_EQ(FindDown(text, "node", 1, 11, plain), -1);              // must end inside the range
    // Upward: the nearest occurrence that ends at or before the caret.
    EXPECT_EQ(FindUp(text, "node", 26, plain), 22);
    EXPECT_EQ(FindUp(text, "node", 25, plain), 15);
    EXPECT_EQ(FindUp(text, "node", 3, plain), -1);  // caret before the end of the first occurrence
    // With case and whole word, "Node" at 8 is followed by digits, which are word characters, so
    // it is not a whole word and nothing matches.
    EXPECT_EQ(FindUp(text, "Node", 26, caseWord), -1);
    EXPECT_EQ(FindUp(text, "", 10, plain), -1);
}

TEST(TextSearch, ReplaceAllWithinARangeFollowsLengthChanges)
{
    struct Case {
        QString text, what, with;
        int start, end;
        QString expected;
        int count;
    };
    const Case cases[] = {
        {"ab ab ab ab", "ab", "xyz", 3, 8, "ab xyz xyz ab", 2},       // longer: the end moves right
        {"abc abc abc abc", "abc", "x", 0, 11, "x x x abc", 3},        // shorter: the end moves left
        {"aaaa", "a", "aa", 0, 4, "aaaaaaaa", 4},                      // replacement holding the text
        {"one two", "three", "3", 0, 7, "one two", 0},
        {"Ab ab", "ab", "c", 0, 5, "c c", 2},
    };
    for (const Case& c : cases) {
        QString text = c.text;
        // In "ab ab ab ab" the range 3 to 8 holds the pairs at 3 and 6; once the first becomes
        // "xyz" the second sits at 7 to 9, so the end has to move right by one for it to count.
        // "aaaa" gives 4, so inserted text is not searched again, and "Ab ab" gives 2, so the
        // default options ignore case.
        EXPECT_EQ(ReplaceAllInRange(text, c.what, c.with, c.start, c.end, {}), c.count) << c.text.toStdString();
        EXPECT_EQ(text, c.expected) << c.text.toStdString();
    }
    EXPECT_EQ(ReplacementCountText(1, true), "1 replacement made throughout selection");
    EXPECT_EQ(ReplacementCountText(0, false), "0 replacements made throughout document");
    EXPECT_EQ(ReplacementCountText(3, false), "3 replacements made throughout document");
}

TEST(TextSearch, FiltersAndSaveExtensions)
{
    // Case folding reaches letters outside ASCII; with the last argument true, "Ü" and "ü" no
    // longer match, and an empty filter matches any line.
    EXPECT_TRUE(LineMatchesFilter(QStringLiteral("Überlauf in Linie 3"), QStringLiteral("überlauf"), false));
    EXPECT_FALSE(LineMatchesFilter(QStringLiteral("Überlauf in Linie 3"), QStringLiteral("überlauf"), true));
    EXPECT_TRUE(LineMatchesFilter(QStringLiteral("ΣΤΑΘΜΟΣ 12"), QStringLiteral("σταθμος"), false));
    EXPECT_TRUE(LineMatchesFilter(QStringLiteral("x"), QString(), true));

    // The string alternates descriptions and patterns; each pattern's extension is kept with its
    // own case, and "*.*" yields none.
    EXPECT_EQ(CollectSaveExtensions(
                  "Text Files (*.txt)|*.txt|Log Files (*.log)|*.LOG|Rich Text Files (*.rtf)|*.rtf|All Files (*.*)|*.*"),
              (std::vector<std::string>{"txt", "LOG", "rtf"}));
    EXPECT_TRUE(CollectSaveExtensions("All files|*.*|").empty());
}

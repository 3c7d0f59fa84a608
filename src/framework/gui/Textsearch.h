#pragma once
// Searching, replacing and filtering text, shared by the text window and the text frame.
// Positions count UTF-16 units, as the text controls do.
#include <QString>
#include <QStringList>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Gui {

struct SearchOptions {
    bool matchCase = false;
    bool wholeWord = false;  // words are letters, digits and "_"
};

// Whether `what` occurs at `pos` (whole word: not inside a longer word).
bool MatchesAt(const QString& text, const QString& what, int pos, const SearchOptions& options);
// The first occurrence starting at or after `from` and ending at or before `to`; -1 for none.
int FindDown(const QString& text, const QString& what, int from, int to, const SearchOptions& options);
// The nearest occurrence that ends at or before the caret; -1 for none.
int FindUp(const QString& text, const QString& what, int caret, const SearchOptions& options);

// Replaces every occurrence in [rangeStart, rangeEnd) of the text, the end following the
// length changes; `replaceAt` (when given) is told each replacement before it is made on
// `text`, so a control can make the same edit. Answers the count.
int ReplaceAllInRange(QString& text, const QString& what, const QString& with, int rangeStart, int rangeEnd,
                      const SearchOptions& options, const std::function<void(int pos, int length)>& replaceAt = {});
// "1 replacement made throughout selection", "3 replacements made throughout document".
std::string ReplacementCountText(int count, bool inSelection);

// Whether a line is kept by a filter phrase: a plain substring test, or one that ignores
// case by Unicode rules.
bool LineMatchesFilter(const QString& line, const QString& phrase, bool caseSensitive);

// The extensions of a "Name|*.ext|..." filter, in order, skipping "*.*".
std::vector<std::string> CollectSaveExtensions(std::string_view filter);

}  // namespace Gui

/*
 * Finds, replaces and filters text by UTF-16 positions. FindDown and FindUp propose candidate
 * starts and MatchesAt judges each one, so the case and whole-word rules live in one place.
 * ReplaceAllInRange repeats FindDown, edits the string, then moves its caret and range end past
 * each replacement.
 */
#include "framework/gui/Textsearch.h"

namespace Gui {
namespace {

bool IsWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

}  // namespace

bool MatchesAt(const QString& text, const QString& what, int pos, const SearchOptions& options)
{
    // An empty pattern never matches, and a match that would run past the end is refused before
    // the text is sliced.
    if (what.isEmpty() || pos < 0 || pos + what.size() > text.size())
        return false;
    const Qt::CaseSensitivity cs = options.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    if (QStringView(text).mid(pos, what.size()).compare(what, cs) != 0)
        return false;
    // For "cat" in "cats", the "s" after the match rejects it; the text's edges count as
    // boundaries.
    if (options.wholeWord) {
        if (pos > 0 && IsWordChar(text[pos - 1]))
            return false;
        const int end = pos + static_cast<int>(what.size());
        if (end < text.size() && IsWordChar(text[end]))
            return false;
    }
    return true;
}

int FindDown(const QString& text, const QString& what, int from, int to, const SearchOptions& options)
{
    if (what.isEmpty())
        return -1;
    to = std::min<int>(to, static_cast<int>(text.size()));
    const Qt::CaseSensitivity cs = options.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    int pos = std::max(0, from);
    // indexOf finds case-matching candidates, MatchesAt adds the whole-word rule, and a rejected
    // candidate resumes one unit later. For whole word "ab" in "abab ab", 0 and 2 fail and 5 is
    // returned.
    while (pos + what.size() <= to) {
        pos = static_cast<int>(text.indexOf(what, pos, cs));
        if (pos < 0 || pos + what.size() > to)
            return -1;
        if (MatchesAt(text, what, pos, options))
            return pos;
        ++pos;
    }
    return -1;
}

int FindUp(const QString& text, const QString& what, int caret, const SearchOptions& options)
{
    if (what.isEmpty())
        return -1;
    // Starts where the pattern would end exactly at the caret, then steps back one unit at a time.
    for (int n = caret - static_cast<int>(what.size()); n >= 0; --n)
        if (MatchesAt(text, what, n, options))
            return n;
    return -1;
}

int ReplaceAllInRange(QString& text, const QString& what, const QString& with, int rangeStart, int rangeEnd,
                      const SearchOptions& options, const std::function<void(int, int)>& replaceAt)
{
    int count = 0;
    int caret = rangeStart;
    for (;;) {
        const int pos = FindDown(text, what, caret, rangeEnd, options);
        if (pos < 0)
            break;
        if (replaceAt)
            replaceAt(pos, static_cast<int>(what.size()));
        text.replace(pos, what.size(), with);
        // Resuming after the inserted text keeps a replacement that contains the pattern from
        // being found again.
        caret = pos + static_cast<int>(with.size());
        // Replacing "ab" with "x" in [0, 10) leaves [0, 9).
        rangeEnd += static_cast<int>(with.size() - what.size());
        ++count;
    }
    return count;
}

std::string ReplacementCountText(int count, bool inSelection)
{
    return std::to_string(count) + (count == 1 ? " replacement" : " replacements") + " made " +
           (inSelection ? "throughout selection" : "throughout document");
}

bool LineMatchesFilter(const QString& line, const QString& phrase, bool caseSensitive)
{
    if (caseSensitive)
        return line.contains(phrase, Qt::CaseSensitive);
    // Folding both sides lets a plain substring test ignore case by Unicode rules.
    return line.toCaseFolded().contains(phrase.toCaseFolded(), Qt::CaseSensitive);
}

std::vector<std::string> CollectSaveExtensions(std::string_view filter)
{
    std::vector<std::string> extensions;
    std::size_t partStart = 0;
    for (int part = 0; partStart <= filter.size(); ++part) {
        std::size_t partEnd = filter.find('|', partStart);
        if (partEnd == std::string_view::npos)
            partEnd = filter.size();
        // Names and patterns alternate; only the patterns count.
        if (part % 2 == 1) {
            const std::string_view pattern = filter.substr(partStart, partEnd - partStart);
            // "*.txt" gives "txt"; "*.*" gives "*", which is skipped.
            const std::size_t star = pattern.find("*.");
            if (star != std::string_view::npos) {
                const std::string_view extension = pattern.substr(star + 2);
                if (!extension.empty() && extension.front() != '*')
                    extensions.emplace_back(extension);
            }
        }
        if (partEnd == filter.size())
            break;
        partStart = partEnd + 1;
    }
    return extensions;
}

}  // namespace Gui

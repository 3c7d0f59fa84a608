/*
 * Reads and writes the text windows' files and converts a QTextDocument to and from a small subset
 * of RTF. Reading strips a byte-order mark and turns CR LF into LF. Writing does the reverse: it
 * ends every line with CR LF and falls back to UTF-8 with a mark when Windows-1252 cannot hold the
 * text. DocumentToRtf writes each formatted run as its own group. RtfToDocument walks the bytes
 * once, keeping a stack of group states in RtfWriter and inserting text through a cursor only when
 * the format is about to change.
 */
#include "framework/gui/Textfiles.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <cerrno>
#include <sstream>
#include <vector>

#include "framework/utils/Pathutils.h"
#include "framework/utils/Stringutils.h"

namespace Gui {

bool ReadTextFile(const std::string& path, QString& text, std::string& error)
{
    // A pipe chosen to be edited must not hold the window.
    std::string bytes;
    if (!Utils::ReadPlainFile(path, bytes)) {
        error = Utils::FileAccessReason(path);
        return false;
    }
    std::string utf8;
    // The three-byte UTF-8 mark is checked first, then the two UTF-16 marks, whose byte order is
    // passed to Utf16ToUtf8 as false or true. Bytes with no mark go through ToUtf8Text whole.
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        utf8 = Utils::ToUtf8Text(std::string_view(bytes).substr(3));
    else if (bytes.compare(0, 2, "\xFF\xFE") == 0)
        utf8 = Utils::Utf16ToUtf8(std::string_view(bytes).substr(2), false);
    else if (bytes.compare(0, 2, "\xFE\xFF") == 0)
        utf8 = Utils::Utf16ToUtf8(std::string_view(bytes).substr(2), true);
    else
        utf8 = Utils::ToUtf8Text(bytes);
    text = QString::fromStdString(utf8);
    // Only CR LF pairs become LF; a lone CR is kept.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return true;
}

bool WriteBytesFile(const std::string& path, const std::string& bytes, std::string& error)
{
    // errno is cleared first, so any value it has after a failure was set during this call.
    errno = 0;
    if (!Utils::WritePlainFile(path, bytes)) {
        error = Utils::FileAccessReason(path);
        return false;
    }
    return true;
}

bool WriteTextFile(const std::string& path, const QString& text, std::string& error)
{
    QString lines = text;
    lines.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    lines.replace(QChar::LineSeparator, QLatin1Char('\n'));
    // Both Unicode separators become LF first, so each kind of line break ends up as CR LF. For
    // example, "a\nb" is written as "a\r\nb\r\n", while an empty text stays empty with no line
    // end.
    lines.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    if (!lines.isEmpty())
        lines += QStringLiteral("\r\n");
    const std::string utf8 = lines.toStdString();
    std::string bytes;
    if (!Utils::Utf8ToCp1252(utf8, bytes))
        bytes = "\xEF\xBB\xBF" + utf8;
    return WriteBytesFile(path, bytes, error);
}

bool LooksLikeRtf(const QString& text)
{
    return text.startsWith(QStringLiteral("{\\rtf"));
}

std::string DocumentToRtf(const QTextDocument& document)
{
    // \fs takes half-points, so a 10 point default font gives \fs20. A font sized in pixels
    // reports pointSize -1, and the max turns that into \fs2.
    std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 " + document.defaultFont().family().toStdString() +
                      ";}}\\uc1\\pard\\f0\\fs" + std::to_string(std::max(2, document.defaultFont().pointSize() * 2)) +
                      " ";
    bool firstBlock = true;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // Blocks are separated by \par, so the last block has no trailing paragraph mark.
        if (!firstBlock)
            rtf += "\\par\n";
        firstBlock = false;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const QTextCharFormat format = fragment.charFormat();
            const bool bold = format.fontWeight() >= QFont::Bold;
            const bool italic = format.fontItalic();
            const bool underline = format.fontUnderline();
            // Each fragment is its own group, so its bold, italic and underline end at the closing
            // brace and never leak into the next run.
            rtf += "{";
            if (bold)
                rtf += "\\b";
            if (italic)
                rtf += "\\i";
            if (underline)
                rtf += "\\ul";
            if (bold || italic || underline)
                rtf += " ";  // ends the control word
            for (QChar c : fragment.text()) {
                const char16_t u = c.unicode();
                if (u == '\\' || u == '{' || u == '}') {
                    rtf += '\\';
                    rtf += static_cast<char>(u);
                } else if (u == '\t') {
                    rtf += "\\tab ";
                } else if (u == QChar::LineSeparator) {
                    rtf += "\\line ";
                } else if (u >= 0x20 && u < 0x80) {
                    rtf += static_cast<char>(u);
                } else if (u >= 0x80) {
                    rtf += "\\u" + std::to_string(static_cast<std::int16_t>(u)) + "?";
                }
            }
            rtf += "}";
        }
    }
    rtf += "}\r\n";
    return rtf;
}

namespace {

struct RtfState {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool skip = false;
    int unicodeSkip = 1;
};

struct RtfControlWord {
    std::string word;
    std::string number;
};

// A control word with an optional number and one optional blank; `i` is left on its last character.
RtfControlWord ReadControlWord(const std::string& rtf, std::size_t& i)
{
    // For "\fs24 x" with i on the backslash, the word is "fs" and the number is "24". The blank is
    // eaten and i ends on it, so the caller's ++i lands on 'x'. For a symbol such as "\~", nothing
    // is read, i stays put, and the next character is read as text.
    std::size_t j = i + 1;
    std::string word;
    while (j < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[j])))
        word += rtf[j++];
    std::string number;
    if (j < rtf.size() && (rtf[j] == '-' || std::isdigit(static_cast<unsigned char>(rtf[j])))) {
        number += rtf[j++];
        while (j < rtf.size() && std::isdigit(static_cast<unsigned char>(rtf[j])))
            number += rtf[j++];
    }
    if (j < rtf.size() && rtf[j] == ' ')
        ++j;
    i = j - 1;
    return {word, number};
}

// The document as it is written: the groups' character formats, the text not yet inserted
// and the characters a \u still skips.
struct RtfWriter {
    explicit RtfWriter(QTextDocument& document) : cursor(&document) {}

    void Flush()
    {
        // pending is always written with the innermost group's format, which is why every format
        // change and every brace flushes first.
        if (pending.isEmpty())
            return;
        QTextCharFormat format;
        format.setFontWeight(stack.back().bold ? QFont::Bold : QFont::Normal);
        format.setFontItalic(stack.back().italic);
        format.setFontUnderline(stack.back().underline);
        cursor.insertText(pending, format);
        pending.clear();
    }

    void EmitChar(QChar c)
    {
        if (stack.back().skip)
            return;
        if (skipChars > 0) {
            --skipChars;
            return;
        }
        pending += c;
    }

    void ApplyControlWord(const std::string& word, bool hasNumber, int value)
    {
        RtfState& state = stack.back();
        const bool destination = word == "fonttbl" || word == "colortbl" || word == "stylesheet" ||
                                 word == "info" || word == "pict" || word == "header" || word == "footer" ||
                                 word == "generator";
        // A destination word only hides its group when it is the group's first token, as in
        // "{\fonttbl ...}". The same word later in a group is ignored.
        if (destination && groupStart) {
            state.skip = true;
        } else if (word == "b" || word == "i" || word == "ul" || word == "ulnone" || word == "plain") {
            Flush();
            // value is 1 when no number follows, so "\b" turns bold on and "\b0" turns it off.
            if (word == "b")
                state.bold = value != 0;
            else if (word == "i")
                state.italic = value != 0;
            else if (word == "ul")
                state.underline = value != 0;
            else if (word == "ulnone")
                state.underline = false;
            else
                state.bold = state.italic = state.underline = false;
        } else if (word == "par" || word == "line") {
            if (!state.skip) {
                Flush();
                pending += word == "par" ? QChar(u'\n') : QChar(QChar::LineSeparator);
            }
        } else if (word == "tab") {
            EmitChar(QLatin1Char('\t'));
        } else if (word == "uc") {
            state.unicodeSkip = value;
        } else if (word == "u" && hasNumber) {
            const char16_t code = static_cast<char16_t>(static_cast<std::int16_t>(value));
            EmitChar(QChar(code));
            skipChars = state.unicodeSkip;
        }
    }

    QTextCursor cursor;
    // The stack is never empty: it starts with one state, and a closing brace leaves at least that
    // one.
    std::vector<RtfState> stack{RtfState{}};
    QString pending;
    int skipChars = 0;
    // True only between an opening brace and the group's first token, so that "\*" and destination
    // words there can mark the group as skipped.
    bool groupStart = false;
};

}  // namespace

void RtfToDocument(const std::string& rtf, QTextDocument& document)
{
    document.clear();
    RtfWriter out(document);
    for (std::size_t i = 0; i < rtf.size(); ++i) {
        const char c = rtf[i];
        if (c == '{') {
            out.Flush();
            // A new group copies its parent's formatting, so formatting set inside it is undone
            // when the matching brace pops it.
            out.stack.push_back(out.stack.back());
            out.groupStart = true;
            out.skipChars = 0;
            continue;
        }
        if (c == '}') {
            out.Flush();
            if (out.stack.size() > 1)
                out.stack.pop_back();
            out.groupStart = false;
            out.skipChars = 0;
            continue;
        }
        if (c == '\\') {
            if (i + 1 >= rtf.size())
                break;
            const char next = rtf[i + 1];
            if (next == '\\' || next == '{' || next == '}') {
                out.EmitChar(QLatin1Char(next));
                ++i;
                out.groupStart = false;
                continue;
            }
            if (next == '*') {
                // "{\*\..." marks a group that may be ignored, so it is skipped whole, as any
                // unknown destination would be.
                if (out.groupStart)
                    out.stack.back().skip = true;
                ++i;
                continue;
            }
            if (next == '\'') {
                // "\'hh" is a single Windows-1252 byte in two hex digits, for example "\'e9",
                // converted to UTF-8 before it is emitted. If fewer than two digits remain,
                // nothing is emitted, and the jump of 3 runs past the end.
                if (i + 3 < rtf.size()) {
                    const std::string hex = rtf.substr(i + 2, 2);
                    const char byte = static_cast<char>(std::strtol(hex.c_str(), nullptr, 16));
                    const QString converted = QString::fromStdString(Utils::Cp1252ToUtf8(std::string(1, byte)));
                    for (QChar ch : converted)
                        out.EmitChar(ch);
                }
                i += 3;
                out.groupStart = false;
                continue;
            }
            const RtfControlWord control = ReadControlWord(rtf, i);
            const bool hasNumber = !control.number.empty();
            const int value = hasNumber ? std::atoi(control.number.c_str()) : 1;
            out.ApplyControlWord(control.word, hasNumber, value);
            out.groupStart = false;
            continue;
        }
        // Raw CR and LF in RTF source are not text; breaks come only from \par and \line.
        if (c == '\r' || c == '\n') {
            continue;
        }
        out.groupStart = false;
        out.EmitChar(QLatin1Char(c));
    }
    out.Flush();
}

}  // namespace Gui

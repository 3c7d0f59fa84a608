#include "model/Spsutils.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <string_view>
#include <vector>

#include "framework/app/Datasource.h"
#include "framework/app/Istreamsource.h"
#include "framework/utils/Stringutils.h"

namespace {

// Character at a 1-based column; a blank beyond the end of the line.
char At(const std::string& line, std::size_t column)
{
    return column >= 1 && column <= line.size() ? line[column - 1] : ' ';
}

// A line of text (a remark, a title, a lone record letter) holds no digit: it tells nothing
// of the file's revision, and is no record.
bool IsText(const std::string& line) { return Utils::HoldsNoDigit(line); }

bool IsDataRecord(const std::string& line)
{
    char c = At(line, 1);
    return (c == 'S' || c == 'R' || c == 'X') && !IsText(line);
}

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The shape test of a header-less file: only revision 2.1 marks are recognised.
std::int32_t RevisionFromShape(const std::string& line)
{
    char c = At(line, 1);
    if (c == 'S' || c == 'R') {
        if (IsLetter(At(line, 25)) || (At(line, 9) == '.' && At(line, 19) == '.'))
            return SpsRevision2;
    } else if (c == 'X') {
        if (At(line, 25) == '.' && At(line, 67) == '.' && At(line, 77) == '.')
            return SpsRevision2;
    }
    return SpsRevisionUnknown;
}

std::int32_t PointIndexOf(const std::string& line, std::int32_t revision)
{
    char c = At(line, 1);
    if (c != 'S' && c != 'R')
        return 0;
    std::size_t column = revision == SpsRevision1 ? 26 : revision == SpsRevision2 ? 24 : 0;
    if (column == 0)
        return 0;
    char digit = At(line, column);
    return std::isdigit(static_cast<unsigned char>(digit)) ? digit - '0' : 0;
}

// Stream variant: 16 characters from column 33 as a real, on lines of 50 or more.
std::int32_t H023FromStreamLine(const std::string& line)
{
    if (line.size() < 50)
        return -1;
    const double value = std::trunc(Utils::StrToFloatDot(line.substr(32, 16), 0.0));
    // Sixteen digits reach far beyond an integer: such a value stops at the integers' end,
    // as the file variant's digits do.
    return static_cast<std::int32_t>(std::clamp(value, static_cast<double>(INT32_MIN), static_cast<double>(INT32_MAX)));
}

// File variant: the whole number at the start of the text from column 33.
std::int32_t H023FromFileLine(const std::string& line)
{
    std::size_t i = 32;
    while (i < line.size() && line[i] == ' ')
        ++i;
    std::int64_t value = 0;
    bool any = false;
    for (; i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])); ++i) {
        any = true;
        value = value * 10 + (line[i] - '0');
        if (value > INT32_MAX)
            value = INT32_MAX;
    }
    return any ? static_cast<std::int32_t>(value) : 0;
}

// The two variants differ only in how they read lines and in a few rules.
struct LineFeed {
    virtual ~LineFeed() = default;
    // False when the data has ended; the line is then empty.
    virtual bool Next(std::string& line) = 0;
};

// The lines of a text, ended by LF, CR LF or CR; a text without any line end is cut into
// records of 80 characters.
std::vector<std::string> SplitLines(std::string_view text)
{
    constexpr std::size_t RecordLength = 80;
    std::vector<std::string> lines;
    if (text.find_first_of("\r\n") == std::string_view::npos) {
        for (std::size_t at = 0; at < text.size(); at += RecordLength)
            lines.emplace_back(text.substr(at, RecordLength));
        return lines;
    }
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n' && text[i] != '\r')
            continue;
        lines.emplace_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.emplace_back(text.substr(start));
    return lines;
}

// The first line tells the encoding: a UTF-8 byte-order mark is passed over, a file in
// UTF-16 has its first lines decoded (enough of them for every rule here). The stream
// splits lines at LF only: a first line that holds a CR, or a file without any line end,
// is split here.
struct StreamFeed : LineFeed {
    static constexpr std::size_t DecodedBytes = 1 << 16;
    App::IStreamSource& source;
    bool first = true;
    bool split = false;
    std::vector<std::string> decoded;
    std::size_t next = 0;
    explicit StreamFeed(App::IStreamSource& s) : source(s) {}
    bool Next(std::string& line) override
    {
        line.clear();
        if (split) {
            if (next >= decoded.size())
                return false;
            line = decoded[next++];
            return true;
        }
        if (source.IsEof())
            return false;
        line = source.ReadLine();
        if (first) {
            first = false;
            const Utils::text_encoding_struct encoding = Utils::DetectTextEncoding(line);
            if (encoding.encoding == Utils::TextEncoding::Utf8) {
                line.erase(0, encoding.markLength);
            } else if (encoding.encoding != Utils::TextEncoding::Bytes) {
                // The raw lines were cut at each LF byte: joined again they are the bytes read.
                std::string raw = line;
                while (!source.IsEof() && raw.size() < DecodedBytes)
                    raw += "\n" + source.ReadLine();
                decoded = SplitLines(Utils::Utf16ToRecordText(std::string_view(raw).substr(encoding.markLength),
                                                              encoding.encoding == Utils::TextEncoding::Utf16Be));
                split = true;
                return Next(line);
            }
            if (line.find('\r') != std::string::npos || (line.size() > 80 && source.IsEof())) {
                decoded = SplitLines(line);
                split = true;
                return Next(line);
            }
        }
        return true;
    }
};

struct BlockFeed : LineFeed {
    static constexpr int LineLength = 87;
    App::TDataSource& source;
    std::vector<char> buffer = std::vector<char>(LineLength + 2, '\0');
    bool first = true;
    explicit BlockFeed(App::TDataSource& s) : source(s) {}
    bool Next(std::string& line) override
    {
        int length = 0;
        int consumed = source.ReadLine(buffer.data(), length);
        line.assign(buffer.data(), static_cast<std::size_t>(length));
        if (first && line.starts_with("\xEF\xBB\xBF"))
            line.erase(0, 3);
        first = false;
        return consumed > 0;
    }
};

std::int32_t Scan(LineFeed& feed, bool streamVariant, std::int32_t& h023,
                  std::int32_t& pointIndex, char& recordLetter)
{
    std::int32_t revision = SpsRevisionUnknown;
    h023 = -1;
    if (streamVariant) {
        pointIndex = -1;
        recordLetter = ' ';
    } else {
        pointIndex = 0;
    }

    std::string line;
    bool ended = !feed.Next(line);
    pointIndex = 0;
    // Text before the header or the first record (written by others ahead of it) is passed over.
    while (!ended && IsText(line))
        ended = !feed.Next(line);

    if (At(line, 1) == 'H') {
        if (line.starts_with("H00")) {
            if (line.find("2.1") != std::string::npos) {
                revision = SpsRevision2;
                for (int i = 0; i < 5; ++i) {
                    std::string next;
                    if (!feed.Next(next)) {
                        if (streamVariant) {
                            ended = true;
                            break;
                        }
                    }
                    line = next;
                }
                if (line.starts_with("H023"))
                    h023 = streamVariant ? H023FromStreamLine(line) : H023FromFileLine(line);
            } else if (line.find("SPS001") != std::string::npos ||
                       line.find("1.0") != std::string::npos) {
                revision = SpsRevision1;
            }
        }
    } else {
        while (!ended && !IsDataRecord(line) && !(streamVariant && line.size() >= 80))
            ended = !feed.Next(line);
        revision = RevisionFromShape(line);
    }

    // The first data record: its letter and point index.
    if (streamVariant && ended)
        return revision;
    while (!ended && !IsDataRecord(line))
        ended = !feed.Next(line);
    if (IsDataRecord(line)) {
        recordLetter = line[0];
        pointIndex = PointIndexOf(line, revision);
    } else if (!streamVariant) {
        recordLetter = line.empty() ? '\0' : line[0];
    }
    return revision;
}

}  // namespace

std::int32_t DetectSpsRevisionOfStream(const std::string& path, std::int32_t& h023,
                                       std::int32_t& pointIndex, char& recordLetter)
{
    std::unique_ptr<App::IStreamSource> source = App::CreateStreamSource(path);
    if (!source || !source->IsOpen()) {
        h023 = 0;
        pointIndex = 0;
        return SpsRevisionUnknown;
    }
    StreamFeed feed(*source);
    return Scan(feed, true, h023, pointIndex, recordLetter);
}

std::int32_t DetectSpsRevisionOfFile(const std::string& spec, std::int32_t& h023,
                                     std::int32_t& pointIndex, char& recordLetter)
{
    try {
        std::unique_ptr<App::TDataSource> source =
            App::TDataSource::OpenSpec(spec, BlockFeed::LineLength);
        if (!source) {
            h023 = 0;
            pointIndex = 0;
            return SpsRevisionUnknown;
        }
        BlockFeed feed(*source);
        return Scan(feed, false, h023, pointIndex, recordLetter);
    } catch (const std::exception&) {
        return SpsRevisionUnknown;
    }
}


std::string FormatFixedWidth10(double value)
{
    const int decimals = value >= 1e8 ? 0 : value >= 1e7 ? 1 : 2;
    std::string text = Utils::FormatFixedDot(value, decimals);
    if (text.size() < 10)
        text.insert(0, 10 - text.size(), ' ');
    else if (text.size() > 10)
        text.resize(10);
    return text;
}

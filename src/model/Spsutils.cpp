#include "model/Spsutils.h"

#include <cctype>
#include <cmath>
#include <memory>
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

bool IsDataRecord(const std::string& line)
{
    char c = At(line, 1);
    return c == 'S' || c == 'R' || c == 'X';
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
    double value = Utils::StrToFloatDot(line.substr(32, 16), 0.0);
    return static_cast<std::int32_t>(std::trunc(value));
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

struct StreamFeed : LineFeed {
    App::IStreamSource& source;
    explicit StreamFeed(App::IStreamSource& s) : source(s) {}
    bool Next(std::string& line) override
    {
        line.clear();
        if (source.IsEof())
            return false;
        line = source.ReadLine();
        return true;
    }
};

struct BlockFeed : LineFeed {
    static constexpr int LineLength = 87;
    App::TDataSource& source;
    std::vector<char> buffer = std::vector<char>(LineLength + 2, '\0');
    explicit BlockFeed(App::TDataSource& s) : source(s) {}
    bool Next(std::string& line) override
    {
        int length = 0;
        int consumed = source.ReadLine(buffer.data(), length);
        line.assign(buffer.data(), static_cast<std::size_t>(length));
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

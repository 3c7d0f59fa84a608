#pragma once
// The record cursor of the fixed-column position files (SPS and P1/90): a file opened as
// its readers read it (a UTF-8 byte-order mark passed over, UTF-16 decoded, a folder or a
// pipe refused without waiting), its bytes digested as they are read, and walked in records
// of at most 80 characters that keep what a record does not say.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace PositionRecords {

inline constexpr int RecordLength = 80;

// The stream is used by one thread only: it stays locked while open, so that the
// character reads of the line readers do not each take the stream lock.
struct FileCloser {
    void operator()(std::FILE* f) const
    {
        ::funlockfile(f);
        std::fclose(f);
    }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

struct DigestedBytes;

// A file opened for the record cursor: plain bytes read from the file itself after any
// UTF-8 byte-order mark, UTF-16 decoded into memory first.
struct TextInput {
    TextInput();
    ~TextInput();
    TextInput(const TextInput&) = delete;
    TextInput& operator=(const TextInput&) = delete;

    std::string decoded;  // outlives the stream that reads it
    std::unique_ptr<DigestedBytes> bytes;  // outlives the stream over the file
    FilePtr file;
    double positionScale = 1.0;  // from a position in what is read to one in the file

    // The digest of the file's bytes as they were read, as the file table keeps it; 0
    // until every byte the file held when opened was read, and no more.
    std::int64_t ContentDigest() const;
};

// Opens a file for the line readers with a large stream buffer; errno tells why not. A
// folder is refused as such rather than read as an empty file, a pipe without waiting.
bool OpenTextFile(const std::filesystem::path& path, TextInput& input);

// Walks a file in records of at most 80 characters and keeps what a record does not say:
// the line number of each piece, whether a piece is the tail of a line longer than a
// record, and whether it holds a NUL byte. Line ends are LF, CR LF or CR; they are taken
// off before each read, so a piece always starts on a character of a line. A file without
// any line end is read as consecutive 80-character records.
class RecordCursor {
public:
    RecordCursor(const TextInput& input, bool acceptShortLines)
        : file_(input.file.get()), scale_(input.positionScale), acceptShort_(acceptShortLines)
    {
    }

    // The next piece; false at the end of the file.
    bool Next()
    {
        continuation_ = false;
        if (open_) {
            open_ = false;
            if (fixedRecords_)
                ++linesDone_;
            else if (TakeLineEnd())
                ++linesDone_;
            else if (!lineEndSeen_ && NoLineEndAhead()) {
                fixedRecords_ = true;
                ++linesDone_;
            } else {
                continuation_ = true;
            }
        }
        while (TakeLineEnd())
            ++linesDone_;

        std::size_t length = 0;
        bool ended = false;
        bool atEnd = false;
        hasNul_ = false;
        while (length < RecordLength) {
            const int c = getc_unlocked(file_);
            if (c == EOF) {
                atEnd = true;
                break;
            }
            if (c == '\n' || c == '\r') {
                if (c == '\r') {
                    const int d = getc_unlocked(file_);
                    if (d == EOF)
                        atEnd = true;
                    else if (d != '\n')
                        std::ungetc(d, file_);
                }
                ended = lineEndSeen_ = true;
                break;
            }
            hasNul_ = hasNul_ || c == '\0';
            buffer_[length++] = static_cast<char>(c);
        }
        if (length == 0 && !ended)
            return false;
        if (!ended && !atEnd) {
            // A whole record: the file's end may come right after it.
            const int c = getc_unlocked(file_);
            if (c == EOF)
                atEnd = true;
            else
                std::ungetc(c, file_);
        }
        lineNumber_ = linesDone_ + 1;
        if (ended)
            ++linesDone_;
        else if (length == RecordLength)
            open_ = true;
        // As the fixed-line reader judges it: a line end counts as a character.
        complete_ = acceptShort_ || length + (ended ? 1 : 0) >= RecordLength || atEnd;
        lastWithoutLineEnd_ = atEnd && !ended;
        nulTail_ = lastWithoutLineEnd_ && length > 0 && buffer_[length - 1] == '\0';
        shortOfARecord_ = length < RecordLength;
        text_ = std::string_view(buffer_, length);
        return true;
    }

    std::string_view Text() const { return text_; }
    // Ended by a line end, filled to a whole record, or the file's last line.
    bool Complete() const { return complete_; }
    // The rest of a line longer than one record: never a record of its own.
    bool Continuation() const { return continuation_; }
    // A NUL byte in the piece: whatever else it holds, it is no record.
    bool HasNul() const { return hasNul_; }
    // The file's last piece with no line end after it; the rest of a longer line is none.
    bool LastWithoutLineEnd() const { return lastWithoutLineEnd_ && !continuation_; }
    // The file's last piece, the rest of a longer line included, ends in a NUL byte with no
    // line end after it: the file ends in NUL bytes from within this line on.
    bool NulTail() const { return nulTail_; }
    // Shorter than a record's 80 columns.
    bool ShortOfARecord() const { return shortOfARecord_; }
    long LineNumber() const { return lineNumber_; }
    std::int64_t Position() const
    {
        return static_cast<std::int64_t>(static_cast<double>(std::ftell(file_)) * scale_);
    }

private:
    // Consumes one line end (LF, CR LF or CR) when one comes next.
    bool TakeLineEnd()
    {
        const int c = getc_unlocked(file_);
        if (c == '\n')
            return lineEndSeen_ = true;
        if (c == '\r') {
            const int d = getc_unlocked(file_);
            if (d != '\n' && d != EOF)
                std::ungetc(d, file_);
            return lineEndSeen_ = true;
        }
        if (c != EOF)
            std::ungetc(c, file_);
        return false;
    }

    // True when nothing after the current position is a line end; the position stays.
    // Asked once at most: when the first line is longer than a record.
    bool NoLineEndAhead()
    {
        const long here = std::ftell(file_);
        if (here < 0)
            return false;
        int c;
        while ((c = getc_unlocked(file_)) != EOF && c != '\n' && c != '\r') {
        }
        const bool none = c == EOF;
        if (std::fseek(file_, here, SEEK_SET) != 0)
            return false;
        if (!none)
            lineEndSeen_ = true;
        return none;
    }

    std::FILE* file_;
    double scale_;
    bool acceptShort_;
    char buffer_[RecordLength] = {};
    std::string_view text_;
    bool complete_ = false;
    bool lastWithoutLineEnd_ = false;
    bool nulTail_ = false;
    bool shortOfARecord_ = false;
    bool continuation_ = false;
    bool hasNul_ = false;
    bool open_ = false;
    bool lineEndSeen_ = false;
    bool fixedRecords_ = false;
    long linesDone_ = 0;
    long lineNumber_ = 0;
};

// The field at a 1-based column, cut at the end of the line; empty for columns and
// lengths outside the line, whatever numbers the user typed.
inline std::string_view Field(std::string_view line, int column, int length)
{
    if (column < 1 || length < 1 || static_cast<std::size_t>(column) > line.size())
        return {};
    return line.substr(static_cast<std::size_t>(column - 1), static_cast<std::size_t>(length));
}

inline std::string_view Trimmed(std::string_view text)
{
    std::size_t first = 0;
    while (first < text.size() && static_cast<unsigned char>(text[first]) <= ' ')
        ++first;
    std::size_t last = text.size();
    while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ')
        --last;
    return text.substr(first, last - first);
}

}  // namespace PositionRecords

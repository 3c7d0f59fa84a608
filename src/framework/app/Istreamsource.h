#pragma once
// Buffered line readers over a plain file or one member of a zip archive.
// A zip member is named by the archive's path, ">" and the member's name
// ("survey.zip > R_line12.sps"); an archive path alone means the member named
// like the archive without its extension.
//
// Bytes are handed on as they are in the file: lines are byte strings, and the
// fixed-column readers decide how a field's bytes become text.
//
// Read errors (an I/O error, a file that shrank while being read, a corrupt or
// truncated zip member) raise App::Exception naming the file (and member) and the
// line being read. Lines returned before the error stay valid; no bytes of an
// earlier read are ever served in place of the missing ones.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <minizip/unzip.h>

namespace App {

// A byte source: a plain file or one zip member.
class IStreamFilter {
public:
    virtual ~IStreamFilter() = default;
    virtual bool IsOpen() const = 0;
    virtual std::int64_t GetSize() const = 0;
    virtual std::int64_t GetPosition() const = 0;
    virtual void Seek(std::int64_t position) = 0;
    // Answers the bytes read; negative on a read error. A count below the one
    // asked for means the data ended early or failed; the next read tells which.
    virtual std::int64_t Read(void* buffer, std::int64_t count) = 0;
    virtual bool IsEof() const = 0;
    virtual double GetFileDate() const = 0;
    // What went wrong with the last failed read; empty when nothing did.
    virtual std::string GetErrorText() const = 0;
    // "file X" or "member M of archive A", for messages.
    virtual std::string Describe() const = 0;
};

// A line source over a byte source.
class IStreamSource {
public:
    virtual ~IStreamSource() = default;
    virtual bool IsOpen() const = 0;
    virtual std::int64_t GetSize() const = 0;
    virtual std::int64_t GetPosition() const = 0;
    virtual bool SetPosition(std::int64_t position) = 0;
    virtual bool IsValidPosition(std::int64_t position) const = 0;
    virtual bool IsEof() const = 0;
    virtual std::int64_t CountLinesTo(std::int64_t to) = 0;
    virtual std::int64_t CountLines(std::int64_t from, std::int64_t to) = 0;
    virtual std::string ReadLine() = 0;
    // The same into a text whose storage is reused, for long reads.
    virtual void ReadLine(std::string& line) = 0;
    virtual std::int64_t FindLineBreakBefore(std::int64_t position) = 0;
    virtual std::int64_t FindLineStart(std::int64_t position) = 0;
    virtual std::string ReadChars(std::int32_t count) = 0;
    virtual std::int32_t Read(void* buffer, std::int32_t length) = 0;
    virtual std::int32_t GetLineNumber() const = 0;
    virtual bool HasLineBreaks() const = 0;
    virtual bool SaveToFile(const std::filesystem::path& path) = 0;
    virtual double GetFileDate() const = 0;
    virtual void EnableBomDecoding(bool enable) = 0;
};

// A plain file, read with positioned reads.
class UncompressedStreamFilter : public IStreamFilter {
public:
    explicit UncompressedStreamFilter(std::string path);
    ~UncompressedStreamFilter() override;
    UncompressedStreamFilter(const UncompressedStreamFilter&) = delete;
    UncompressedStreamFilter& operator=(const UncompressedStreamFilter&) = delete;

    bool IsOpen() const override { return open_; }
    std::int64_t GetSize() const override { return size_; }
    std::int64_t GetPosition() const override { return open_ ? position_ : -1; }
    void Seek(std::int64_t position) override;
    std::int64_t Read(void* buffer, std::int64_t count) override;
    bool IsEof() const override { return !open_ || position_ >= size_; }
    double GetFileDate() const override;
    std::string GetErrorText() const override { return error_; }
    std::string Describe() const override;

private:
    std::string path_;
    int fd_ = -1;
    bool open_ = false;
    std::int64_t size_ = -1;
    std::int64_t position_ = 0;
    std::string error_;
};

// One member of a zip archive. A compressed member cannot seek: Seek re-reads it.
class ZlibStreamFilter : public IStreamFilter {
public:
    ZlibStreamFilter(std::string archivePath, std::string memberName);
    ~ZlibStreamFilter() override;
    ZlibStreamFilter(const ZlibStreamFilter&) = delete;
    ZlibStreamFilter& operator=(const ZlibStreamFilter&) = delete;

    bool IsOpen() const override { return open_; }
    std::int64_t GetSize() const override;
    std::int64_t GetPosition() const override { return position_; }
    void Seek(std::int64_t position) override;
    std::int64_t Read(void* buffer, std::int64_t count) override;
    bool IsEof() const override;
    double GetFileDate() const override;
    std::string GetErrorText() const override { return error_; }
    std::string Describe() const override;

private:
    bool Reopen();
    void Fail(int code, std::string text);

    std::string archivePath_;
    std::string memberName_;
    bool open_ = false;
    unzFile archive_ = nullptr;
    bool memberOpen_ = false;
    unz_file_info64 info_{};
    std::int64_t position_ = 0;
    int failure_ = 0;  // the error code of a failed read, until the member is reopened
    std::string error_;
};

class StreamSource : public IStreamSource {
public:
    static constexpr std::int64_t BufferSize = 1 << 20;

    explicit StreamSource(const std::string& path);
    ~StreamSource() override;
    StreamSource(const StreamSource&) = delete;
    StreamSource& operator=(const StreamSource&) = delete;

    bool IsOpen() const override { return open_; }
    std::int64_t GetSize() const override { return size_; }
    std::int64_t GetPosition() const override { return position_; }
    bool SetPosition(std::int64_t position) override;
    bool IsValidPosition(std::int64_t position) const override;
    bool IsEof() const override { return position_ >= size_; }
    std::int64_t CountLinesTo(std::int64_t to) override;
    std::int64_t CountLines(std::int64_t from, std::int64_t to) override;
    // A line without its line end (LF or CR LF). Without line feeds in the first
    // 1000 bytes the source holds fixed 80-character records instead.
    std::string ReadLine() override;
    void ReadLine(std::string& line) override;
    // -1 when no line feed lies before the position.
    std::int64_t FindLineBreakBefore(std::int64_t position) override;
    // The start of the line holding the position; -1 within the first line.
    std::int64_t FindLineStart(std::int64_t position) override;
    std::string ReadChars(std::int32_t count) override;
    std::int32_t Read(void* buffer, std::int32_t length) override;
    std::int32_t GetLineNumber() const override { return lineNumber_; }
    bool HasLineBreaks() const override { return hasLineBreaks_; }
    // Writes every line with CR LF line ends; false when the file cannot be written.
    bool SaveToFile(const std::filesystem::path& path) override;
    double GetFileDate() const override;
    void EnableBomDecoding(bool enable) override { bomDecoding_ = enable; }

private:
    void ReadLineBytes(std::string& text);
    std::int64_t FillBuffer(std::int64_t position, std::int64_t count);
    bool IsBuffered(std::int64_t position) const;
    std::int64_t BufferOffset(std::int64_t position) const;
    std::string TrimLineEnd(std::string text) const;
    [[noreturn]] void ThrowReadError(const std::string& what) const;

    // BufferSize bytes, or the whole file when it is smaller: opening a small file costs
    // what the file holds.
    std::unique_ptr<char[]> buffer_;
    bool open_ = false;
    bool bomDecoding_ = false;
    std::int64_t bufferStart_ = 0;
    std::int64_t bufferLength_ = 0;
    std::int64_t position_ = 0;
    std::int64_t size_ = -1;  // -1 when not open
    std::unique_ptr<IStreamFilter> filter_;
    std::int32_t lineNumber_ = 0;
    bool hasLineBreaks_ = false;
};

// Null for an empty path; otherwise a source the caller tests with IsOpen.
std::unique_ptr<IStreamSource> CreateStreamSource(const std::string& path);
std::unique_ptr<IStreamFilter> CreateStreamFilter(const std::string& path);

// The archive part of "archive > member" (trimmed), or the whole text.
std::string GetArchivePath(const std::string& text);
// The member part of "archive > member" (trimmed), or the whole text.
std::string GetArchiveMemberName(const std::string& text);
bool HasArchiveMember(const std::string& text);
// The extension is ".zip" in any case.
bool IsZipFile(const std::string& path);

// Removes a UTF-8 or UTF-16 byte-order mark from the start of a line.
std::string DecodeBom(std::string text);

// What a minizip or zlib error code means, for messages.
std::string ZipErrorText(int code);

// Thin helpers over minizip for the block reader. Member names compare exactly.
std::vector<std::string> ListZipMembers(const std::string& archivePath);
// The handle is returned even on failure, for closing.
bool OpenZipMember(const std::string& archivePath, const std::string& memberName, unzFile& handle,
                   unz_file_info64& info);
// Bytes read, negative on a read error.
int ReadZipMember(unzFile handle, void* buffer, unsigned count);
// The result of closing the member: UNZ_CRCERROR when it was read whole and its checksum is wrong.
int CloseZipMember(unzFile handle);
void CloseZipArchive(unzFile handle);
// Back to the member's first byte; UNZ_OK on success.
int RewindZipMember(unzFile handle, const std::string& memberName);

}  // namespace App

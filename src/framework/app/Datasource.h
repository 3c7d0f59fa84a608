#pragma once
// A small line reader of fixed maximum line length over a plain file or one zip
// member, giving C strings in the caller's buffer. A line longer than the line
// length continues as the next line; an empty line directly after a line is skipped.
// Read errors raise App::Exception naming the file (and member).
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <minizip/unzip.h>

namespace App {

class TDataSource {
public:
    static constexpr int BlockSize = 1024;

    // Null when the file, archive or member cannot be opened. Without a member name
    // the member at the index is opened; a member name must match exactly. A plain
    // file that cannot be opened shows the file-access error box.
    static std::unique_ptr<TDataSource> Open(const std::string& path, const char* memberName, int memberIndex,
                                             int lineLength);
    // "archive > member" (blanks around ">" optional) or a plain path.
    static std::unique_ptr<TDataSource> OpenSpec(const std::string& spec, int lineLength);

    ~TDataSource();
    TDataSource(const TDataSource&) = delete;
    TDataSource& operator=(const TDataSource&) = delete;

    // Reads the next line into buffer (at least line length + 1 bytes) and answers the
    // bytes consumed, 0 at the end of the data. With line length 80 the line is padded
    // with blanks after its terminator.
    int ReadLine(char* buffer, int& length);
    int ReadLine(char* buffer);
    void Rewind();

    std::int64_t GetSize() const { return size_; }
    int GetLineLength() const { return lineLength_; }

private:
    TDataSource(const std::string& path, const std::string* memberName, int lineLength);
    bool IsOpenFailed() const { return openFailed_; }
    // The next byte without taking it; -1 at the end of the data.
    int Peek();
    bool LoadBlock();
    [[noreturn]] void ThrowReadError(const std::string& what) const;

    std::string path_;
    std::string memberName_;
    bool zip_ = false;
    bool openFailed_ = false;
    std::int64_t size_ = 0;
    std::FILE* file_ = nullptr;
    unzFile archive_ = nullptr;
    unz_file_info64 info_{};
    int lineLength_ = 0;

    std::vector<char> block_;
    int blockSize_ = BlockSize;
    int blockIndex_ = BlockSize;
    bool exhausted_ = false;
    std::int64_t consumed_ = 0;  // bytes of the data consumed so far
    std::int64_t loaded_ = 0;    // bytes of the data read into blocks so far
    int lineNumber_ = 0;         // lines read since the start, for messages
    std::vector<char> line_;
};

}  // namespace App

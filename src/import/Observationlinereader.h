#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "framework/utils/Bytedigest.h"
#include "import/Readprogress.h"

namespace App {
class IStreamSource;
}

// Lines of one observation file, without their line ends, with their line numbers. The
// file is decoded as the source and receiver files are: a UTF-8 byte-order mark passed
// over, UTF-16 (with or without a mark) decoded, and LF, CR LF or CR ending a line.
class ObservationLineReader {
public:
    // progress, when given, is shown the bytes of the file handed on as lines and its
    // size, every few tens of kilobytes and at the end.
    explicit ObservationLineReader(ProgressShown progress = {});
    ~ObservationLineReader();
    ObservationLineReader(const ObservationLineReader&) = delete;
    ObservationLineReader& operator=(const ObservationLineReader&) = delete;

    // Shows the file-access error box, unless quiet, and answers false when the file
    // cannot be opened.
    bool Open(const std::string& path, bool quiet = false);
    // The next line; false at the end of the file. A read error raises App::Exception.
    bool Next(std::string& line);
    // The number of the line last read, from 1.
    long long LineNumber() const { return lineNumber_; }
    // Whether the line last read ended with a line end; only a file's last line may not.
    bool LineEnded() const { return lineEnded_; }
    // The digest of the file's bytes as they were read for the lines, as the file table
    // stores it; 0 until every byte of the file was read.
    std::int64_t ContentDigest() const;

private:
    // Appends the next bytes of the file to the buffer; false when there are none.
    bool Fill();
    // Settles the encoding from the first bytes; UTF-16 is decoded whole.
    void Decode();
    // The bytes of the file before start_; for a file decoded whole, its share of the file.
    std::int64_t HandedOn() const;
    void ShowProgress(bool atEnd);

    std::unique_ptr<App::IStreamSource> source_;
    std::string buffer_;     // bytes read and not yet handed on, from start_
    static constexpr std::size_t NoPosition = static_cast<std::size_t>(-1);

    std::size_t start_ = 0;
    std::size_t lf_ = NoPosition;  // the next LF from start_, the buffer's size when none
    bool atEnd_ = false;     // the whole file is in the buffer
    bool decoded_ = false;   // the encoding is settled (at the first line, where read errors are caught)
    bool decodedWhole_ = false;  // the buffer holds the whole file, converted
    long long lineNumber_ = 0;
    bool lineEnded_ = true;
    std::int64_t erased_ = 0;  // bytes of the file dropped from the buffer's front
    Utils::ByteDigest digest_;  // of the bytes read so far, taken as they arrive

    ProgressShown progress_;
    std::int64_t nextShown_ = 0;  // where the next progress is shown
    bool endShown_ = false;       // shown once, however often the end is asked for
};

#pragma once
#include <cstddef>
#include <memory>
#include <string>

namespace App {
class IStreamSource;
}

// Lines of one observation file, without their line ends, with their line numbers. The
// file is decoded as the source and receiver files are: a UTF-8 byte-order mark passed
// over, UTF-16 (with or without a mark) decoded, and LF, CR LF or CR ending a line.
class ObservationLineReader {
public:
    ObservationLineReader();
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

private:
    // Appends the next bytes of the file to the buffer; false when there are none.
    bool Fill();
    // Settles the encoding from the first bytes; UTF-16 is decoded whole.
    void Decode();

    std::unique_ptr<App::IStreamSource> source_;
    std::string buffer_;     // bytes read and not yet handed on, from start_
    static constexpr std::size_t NoPosition = static_cast<std::size_t>(-1);

    std::size_t start_ = 0;
    std::size_t lf_ = NoPosition;  // the next LF from start_, the buffer's size when none
    bool atEnd_ = false;     // the whole file is in the buffer
    bool decoded_ = false;   // the encoding is settled (at the first line, where read errors are caught)
    long long lineNumber_ = 0;
};

#pragma once
#include <cstdint>
#include <functional>

// Called now and then by long reads with the bytes read so far and the file's size;
// answering false stops the read (the reader then answers false).
using ReadProgress = std::function<bool(std::int64_t bytesDone, std::int64_t bytesTotal)>;

// The same for a read that stops only where it checks its own stop request: it shows how
// far the read got and nothing more.
using ProgressShown = std::function<void(std::int64_t done, std::int64_t total)>;

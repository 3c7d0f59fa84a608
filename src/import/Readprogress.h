#pragma once
#include <cstdint>
#include <functional>

// Called now and then by long reads with the bytes read so far and the file's size;
// answering false stops the read (the reader then answers false).
using ReadProgress = std::function<bool(std::int64_t bytesDone, std::int64_t bytesTotal)>;

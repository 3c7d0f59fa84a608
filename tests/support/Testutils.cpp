/*
 * Gives each test its own temp folder, named from the process id and a counter, finds the shared
 * test data through a build-time path, and reads or writes whole files as raw bytes, throwing when
 * a file cannot be opened.
 */
#include "support/Testutils.h"

#include <atomic>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace TestSupport {

TempDir::TempDir()
{
    static std::atomic<int> counter{0};
    auto base = std::filesystem::temp_directory_path();
    // create_directory returns false when the name already exists, so a folder left by an earlier
    // process with the same id only moves the counter on; other filesystem errors throw.
    for (;;) {
        path_ = base / ("tessor-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        if (std::filesystem::create_directory(path_))
            break;
    }
}

TempDir::~TempDir()
{
    std::error_code ec;
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TestDataDir()
{
#ifdef TESSOR_TESTDATA_DIR
    std::filesystem::path dir(TESSOR_TESTDATA_DIR);
    std::error_code ec;
    if (std::filesystem::is_directory(dir, ec))
        return dir;
#endif
    return {};
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace TestSupport

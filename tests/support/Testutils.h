#pragma once
#include <filesystem>
#include <string>

namespace TestSupport {

// A fresh folder under the system temp folder, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// The shared real input files; empty when the folder is absent (a checkout on its own).
std::filesystem::path TestDataDir();

void WriteFile(const std::filesystem::path& path, const std::string& bytes);
std::string ReadFile(const std::filesystem::path& path);

}  // namespace TestSupport

// Skips the current test when the shared real input files are not beside the checkout.
#define TESSOR_REQUIRE_TESTDATA()                                                         \
    do {                                                                                  \
        if (::TestSupport::TestDataDir().empty())                                         \
            GTEST_SKIP() << "shared test data folder ../shared/testdata is not present";  \
    } while (0)

#pragma once
// Every file under a folder, by its path relative to the folder, with its bytes: two folders
// hold the same files when these are equal. A missing folder holds none.
#include <filesystem>
#include <map>
#include <string>

#include "support/Testutils.h"

namespace TestSupport {

inline std::map<std::string, std::string> FolderBytes(const std::filesystem::path& folder)
{
    std::map<std::string, std::string> files;
    if (std::filesystem::is_directory(folder))
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
            if (entry.is_regular_file())
                files[entry.path().lexically_relative(folder).string()] = ReadFile(entry.path());
    return files;
}

}  // namespace TestSupport

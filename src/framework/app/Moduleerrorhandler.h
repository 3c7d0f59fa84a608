#pragma once
#include <string>
#include <vector>

namespace App {

// Collects the errors and warnings of a long operation; the caller decides how to show them.
class ModuleErrorHandler {
public:
    std::vector<std::string> Errors;
    std::vector<std::string> Warnings;
    // Records of the input a reader skipped, whether or not it told each.
    int SkippedRecords = 0;

    bool HasErrors() const { return !Errors.empty(); }
    bool HasWarnings() const { return !Warnings.empty(); }
    // Errors first, then warnings, each in the order added.
    std::vector<std::string> GetAllMessages() const;
};

}  // namespace App

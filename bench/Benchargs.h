#pragma once
// Options of the bench commands: "--key value" or "--key=value", and bare flags.
#include <map>
#include <string>
#include <vector>

namespace SurveyGen {

class BenchArgs {
public:
    // Throws App::Exception for an option not in known (names without "--"); a known
    // name ending in "!" is a flag without a value.
    BenchArgs(int argc, char** argv, const std::vector<std::string>& known);

    // True when an argument is "--help" or "-h".
    static bool AsksForHelp(int argc, char** argv);

    bool Has(const std::string& key) const { return values_.count(key) != 0; }
    std::string Text(const std::string& key, const std::string& fallback) const;
    double Real(const std::string& key, double fallback) const;
    long long Integer(const std::string& key, long long fallback) const;
    const std::vector<std::string>& Positional() const { return positional_; }

private:
    std::map<std::string, std::string> values_;
    std::vector<std::string> positional_;
};

}  // namespace SurveyGen

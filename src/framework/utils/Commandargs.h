#pragma once
// Options of the command-line programs (the runner, the benchmarks): "--key value" or
// "--key=value", and bare flags. Each command describes itself and its options in one
// table, which both parses its arguments and prints its help.
#include <map>
#include <string>
#include <vector>

namespace Utils {

struct command_option_struct {
    std::string name;   // without "--"
    std::string value;  // what follows it; empty for a flag
    std::string meaning;
    bool needed = false;  // shown in the usage line; the others as "[options]"
};

// An argument given by its place, not by a name.
struct command_argument_struct {
    std::string name;  // as the usage line shows it: "PROJECT.fbp", "[CALLS]"
    std::string meaning;
};

struct command_struct {
    std::string name;  // "tessor_runproject"
    std::string what;  // what it does, in lines of at most 90 characters
    std::vector<command_argument_struct> arguments;
    std::vector<command_option_struct> options;

    // "usage: NAME ARGUMENTS --needed VALUE [options]"
    std::string Usage() const;
    // The usage line, what it does, every argument and option with its meaning.
    std::string Help() const;
};

class CommandArgs {
public:
    // Throws App::Exception for an option not in known (names without "--"); a known
    // name ending in "!" is a flag without a value.
    CommandArgs(int argc, char** argv, const std::vector<std::string>& known);
    // The options of the command's table.
    CommandArgs(int argc, char** argv, const command_struct& command);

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

// Prints the command's help to standard output when an argument asks for it: true when
// it did (the command then ends with 0, before it needs anything else, a display too).
bool PrintHelpWhenAsked(int argc, char** argv, const command_struct& command);

}  // namespace Utils

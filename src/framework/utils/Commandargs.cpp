/*
 * Parses command-line arguments against a list of known option names, and builds usage and help
 * text from a command's table. The table's options become the known names, with a flag marked by a
 * trailing "!", so one table drives both parsing and help. Parsed options sit in a name-to-text
 * map that Text, Real and Integer read with a fallback. Arguments not starting with "--" are kept
 * in order as positional.
 */
#include "framework/utils/Commandargs.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "framework/utils/Exception.h"
#include "framework/utils/Stringutils.h"

namespace Utils {

CommandArgs::CommandArgs(int argc, char** argv, const std::vector<std::string>& known)
{
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Anything not starting with "--" is kept as positional, a lone "-h" or a negative number
        // included.
        if (arg.rfind("--", 0) != 0) {
            positional_.push_back(arg);
            continue;
        }
        arg.erase(0, 2);
        std::string value;
        bool hasValue = false;
        if (const auto eq = arg.find('='); eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg.erase(eq);
            hasValue = true;
        }
        // A flag is known as its name plus "!". "--name=value" on a flag keeps that value instead
        // of "1".
        const bool isFlag = std::find(known.begin(), known.end(), arg + "!") != known.end();
        if (!isFlag && std::find(known.begin(), known.end(), arg) == known.end())
            throw App::Exception("Unknown option --" + arg);
        // An option that takes a value and has no "=" takes the next argument whatever it looks
        // like, so "--out --x" gives "--x" as the value.
        if (!isFlag && !hasValue) {
            if (i + 1 >= argc)
                throw App::Exception("Option --" + arg + " needs a value");
            value = argv[++i];
        }
        // A repeated option keeps its last value.
        values_[arg] = isFlag && !hasValue ? "1" : value;
    }
}

namespace {

std::vector<std::string> KnownNames(const command_struct& command)
{
    std::vector<std::string> known;
    for (const command_option_struct& o : command.options)
        known.push_back(o.value.empty() ? o.name + "!" : o.name);
    return known;
}

std::string OptionText(const command_option_struct& o) { return "--" + o.name + (o.value.empty() ? "" : " " + o.value); }

}  // namespace

std::string command_struct::Usage() const
{
    std::string usage = "usage: " + name;
    for (const command_argument_struct& a : arguments)
        usage += " " + a.name;
    for (const command_option_struct& o : options)
        if (o.needed)
            usage += " " + OptionText(o);
    return usage + " [options]";
}

std::string command_struct::Help() const
{
    std::string help = Usage() + "\n\n" + what + "\n";
    // Pads the left column to 28 characters; a longer entry pushes its meaning right by one blank
    // rather than wrapping.
    const auto row = [&help](const std::string& left, const std::string& meaning) {
        help += "  " + left + std::string(left.size() < 28 ? 28 - left.size() : 0, ' ') + " " + meaning + "\n";
    };
    if (!arguments.empty()) {
        help += "\nArguments:\n";
        for (const command_argument_struct& a : arguments)
            row(a.name, a.meaning);
    }
    help += "\nOptions (\"--option value\" or \"--option=value\"):\n";
    for (const command_option_struct& o : options)
        row(OptionText(o), o.meaning);
    row("-h, --help", "print this help and exit");
    return help;
}

CommandArgs::CommandArgs(int argc, char** argv, const command_struct& command)
    : CommandArgs(argc, argv, KnownNames(command))
{
}

bool PrintHelpWhenAsked(int argc, char** argv, const command_struct& command)
{
    if (!CommandArgs::AsksForHelp(argc, argv))
        return false;
    std::fputs(command.Help().c_str(), stdout);
    std::fflush(stdout);
    return true;
}

bool CommandArgs::AsksForHelp(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]) == "--help" || std::string_view(argv[i]) == "-h")
            return true;
    return false;
}

std::string CommandArgs::Text(const std::string& key, const std::string& fallback) const
{
    const auto it = values_.find(key);
    return it == values_.end() ? fallback : it->second;
}

double CommandArgs::Real(const std::string& key, double fallback) const
{
    const auto it = values_.find(key);
    if (it == values_.end())
        return fallback;
    // A sentinel passed as the fallback tells a text that did not read as a number apart from a
    // real number.
    const double bad = -1.2345e300;
    const double v = StrToFloatDot(it->second, bad);
    if (v == bad)
        throw App::Exception("Option --" + key + " needs a number, not \"" + it->second + "\"");
    return v;
}

long long CommandArgs::Integer(const std::string& key, long long fallback) const
{
    // Reads through Real and truncates toward zero, so "2.9" gives 2 and "-2.9" gives -2.
    return static_cast<long long>(Real(key, static_cast<double>(fallback)));
}

}  // namespace Utils

// Production code finds no control by name: a panel that needs another's control asks the
// frame through a typed interface, so a renamed control fails to build instead of failing
// when its command runs. Object names are for tests and style sheets; the one exception is
// the table binder of the main window's panels.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char* const TableBinder = "shell/Panelcontrols.cpp";

// "src/path:line: text" for every lookup by name in file (a path relative to src/).
std::vector<std::string> CheckLookups(const std::string& file, std::istream& text)
{
    std::vector<std::string> faults;
    if (file == TableBinder)
        return faults;
    static const std::regex lookup(R"re(findChild|findChildren|Find<|Control\(")re");
    std::string line;
    for (int number = 1; std::getline(text, line); ++number)
        if (std::regex_search(line, lookup))
            faults.push_back("src/" + file + ":" + std::to_string(number) + ": " + line);
    return faults;
}

struct LookupCase {
    const char* name;
    const char* file;
    const char* text;
    std::vector<std::string> faults;
};

void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.name; }

class LookupRule : public ::testing::TestWithParam<LookupCase> {};

TEST_P(LookupRule, NamesFileAndLineOfEachLookup)
{
    const LookupCase& c = GetParam();
    std::istringstream text(c.text);
    EXPECT_EQ(CheckLookups(c.file, text), c.faults);
}

INSTANTIATE_TEST_SUITE_P(
    Lookups, LookupRule,
    ::testing::Values(
        LookupCase{"TypedAccessIsFine", "shell/Computepanel.cpp",
                   "if (frame_.RmdEnabled())\n    ShowRmdButtons(true);\n", {}},
        LookupCase{"EveryKindOfLookup", "shell/Computepanel.cpp",
                   "auto* a = owner.findChild<QLabel*>(name);\n"
                   "for (auto* b : owner.findChildren<QLabel*>())\n"
                   "auto* c = frame_.Find<QCheckBox>(\"RMDEnable\");\n"
                   "QWidget* d = frame_.Control(\"OutputFolder\");\n",
                   {"src/shell/Computepanel.cpp:1: auto* a = owner.findChild<QLabel*>(name);",
                    "src/shell/Computepanel.cpp:2: for (auto* b : owner.findChildren<QLabel*>())",
                    "src/shell/Computepanel.cpp:3: auto* c = frame_.Find<QCheckBox>(\"RMDEnable\");",
                    "src/shell/Computepanel.cpp:4: QWidget* d = frame_.Control(\"OutputFolder\");"}},
        LookupCase{"TheTableBinderMayLookUp", "shell/Panelcontrols.cpp",
                   "QWidget* w = owner.findChild<QWidget*>(QLatin1String(row.control));\n", {}},
        LookupCase{"AnotherFileOfTheBinderNameIsHeld", "network/Panelcontrols.cpp",
                   "owner.findChild<QWidget*>(name);\n",
                   {"src/network/Panelcontrols.cpp:1: owner.findChild<QWidget*>(name);"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Lookups, SourcesFindNoControlByName)
{
    const std::filesystem::path root = std::filesystem::path(TESSOR_SOURCE_DIR) / "src";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp"))
            continue;
        std::ifstream in(entry.path());
        for (const std::string& fault : CheckLookups(entry.path().lexically_relative(root).generic_string(), in))
            ADD_FAILURE() << fault;
    }
}

}  // namespace

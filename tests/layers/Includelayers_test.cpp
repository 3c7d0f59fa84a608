// Every folder of src/ includes only folders before it in the layer order (the core
// first, then the windows); a test folder named after a layer includes only that layer
// and the ones before it. A folder inside a layer's folder (import/reread) belongs to that
// layer. A few sources are held to narrower arrows than their layer's,
// and the halves of windows without Qt ("...rules" files) reach no Qt header.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::vector<std::string> LayerOrder = {
    "framework/utils", "framework/app", "framework/db", "model",     "database", "import", "compute",
    "output",          "runner",        "framework/gui", "plot",     "multiplot", "network", "shell",
};

// Includes a source may not have although the layer order allows them: the window
// library's base reaches the settings through an interface of its own, and the pick plot
// window needs nothing of the computation.
struct ForbiddenArrow {
    const char* from;  // a folder, or one file without its extension
    const char* to;    // a folder
};
const std::vector<ForbiddenArrow> ForbiddenArrows = {
    {"framework/gui", "model"},
    {"network/PickPlotForm", "compute"},
};

bool IsForbiddenArrow(const std::string& file, const std::string& targetFolder)
{
    const std::filesystem::path path(file);
    const std::string folder = path.parent_path().generic_string();
    const std::string stem = (path.parent_path() / path.stem()).generic_string();
    return std::any_of(ForbiddenArrows.begin(), ForbiddenArrows.end(), [&](const ForbiddenArrow& a) {
        return (folder == a.from || stem == a.from) && targetFolder == a.to;
    });
}

int LayerOf(const std::string& folder)
{
    const auto it = std::find_if(LayerOrder.begin(), LayerOrder.end(), [&folder](const std::string& layer) {
        return folder == layer || folder.starts_with(layer + "/");
    });
    return it == LayerOrder.end() ? -1 : static_cast<int>(it - LayerOrder.begin());
}

enum class Tree { Sources, Tests };

// "path:line: text" for every include of file (a path relative to its tree's root) that
// breaks the order.
// A program's main file (a source of src/ itself) sits above every layer: it may include any
// of them, and nothing from outside src/ (the benchmarks' code, say). besideExists answers
// whether a file of src/ itself is there.
std::vector<std::string> CheckIncludes(Tree tree, const std::string& file, std::istream& text,
                                       const std::function<bool(const std::string&)>& besideExists = {})
{
    std::vector<std::string> faults;
    const std::string folder = std::filesystem::path(file).parent_path().generic_string();
    const int layer = LayerOf(folder);
    const std::string root = tree == Tree::Sources ? "src/" : "tests/";
    const bool programMain = tree == Tree::Sources && folder.empty();
    if (layer < 0 && !programMain) {
        // Test folders that are not layers (support, survey, program, ...) may use anything.
        if (tree == Tree::Sources)
            faults.push_back(root + file + ":1: folder " + folder + " is not in the layer order");
        return faults;
    }
    static const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
    std::string line;
    for (int number = 1; std::getline(text, line); ++number) {
        std::smatch m;
        if (!std::regex_search(line, m, include))
            continue;
        const std::string target = m[1].str();
        const std::string targetFolder = std::filesystem::path(target).parent_path().generic_string();
        const std::string where = root + file + ":" + std::to_string(number) + ": ";
        if (targetFolder.empty()) {
            // A file of the same folder; for a program's main, one of src/ itself.
            if (programMain && !(besideExists && besideExists(target)))
                faults.push_back(where + file + " includes " + target + ", which is not a source of src/");
            continue;
        }
        const int targetLayer = LayerOf(targetFolder);
        if (programMain) {
            if (targetLayer < 0)
                faults.push_back(where + file + " includes " + target + ", outside the layers");
            continue;
        }
        if (targetLayer < 0) {
            if (tree == Tree::Tests && targetFolder == "support")
                continue;
            faults.push_back(where + folder + " includes " + target + ", outside the layers");
        } else if (targetLayer > layer) {
            faults.push_back(where + folder + " includes " + target + " of " + targetFolder +
                             ", a layer after it");
        } else if (tree == Tree::Sources && IsForbiddenArrow(file, targetFolder)) {
            faults.push_back(where + file + " includes " + target + ", which it must not reach");
        }
    }
    return faults;
}

std::vector<std::string> CheckTree(Tree tree, const std::filesystem::path& root)
{
    std::vector<std::string> faults;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp"))
            continue;
        std::ifstream in(entry.path());
        const std::string relative = entry.path().lexically_relative(root).generic_string();
        const auto besideExists = [&root](const std::string& name) { return std::filesystem::exists(root / name); };
        for (std::string& fault : CheckIncludes(tree, relative, in, besideExists))
            faults.push_back(std::move(fault));
    }
    return faults;
}

struct IncludeCase {
    const char* name;
    Tree tree;
    const char* file;
    const char* text;
    std::vector<std::string> faults;
};

void PrintTo(const IncludeCase& c, std::ostream* os) { *os << c.name; }

class IncludeRule : public ::testing::TestWithParam<IncludeCase> {};

TEST_P(IncludeRule, NamesFileAndLineOfEachFault)
{
    const IncludeCase& c = GetParam();
    std::istringstream text(c.text);
    EXPECT_EQ(CheckIncludes(c.tree, c.file, text), c.faults);
}

INSTANTIATE_TEST_SUITE_P(
    Layers, IncludeRule,
    ::testing::Values(
        IncludeCase{"EarlierAndSameFolder", Tree::Sources, "import/Spsfiles.cpp",
                    "#include \"import/Spsfiles.h\"\n#include <vector>\n#include \"model/Settings.h\"\n"
                    "#include \"framework/utils/Exception.h\"\n#include \"Local.h\"\n",
                    {}},
        IncludeCase{"LaterCoreFolder", Tree::Sources, "model/Settings.cpp",
                    "#include \"model/Settings.h\"\n\n  #  include \"database/Dbmanager.h\"\n",
                    {"src/model/Settings.cpp:3: model includes database/Dbmanager.h of database, a layer after it"}},
        IncludeCase{"UtilitiesAboveApplication", Tree::Sources, "framework/utils/Pathutils.cpp",
                    "#include \"framework/app/Messageservice.h\"\n",
                    {"src/framework/utils/Pathutils.cpp:1: framework/utils includes "
                     "framework/app/Messageservice.h of framework/app, a layer after it"}},
        IncludeCase{"CoreIncludesWindow", Tree::Sources, "output/Spsoutput.cpp",
                    "// #include \"shell/Fbmainform.h\" in a comment is not an include\n"
                    "#include \"framework/gui/Messageboxes.h\"\n",
                    {"src/output/Spsoutput.cpp:2: output includes framework/gui/Messageboxes.h of "
                     "framework/gui, a layer after it"}},
        IncludeCase{"TheRunnerIsAboveTheOutput", Tree::Sources, "runner/Runproject.cpp",
                    "#include \"output/Spsoutputcommand.h\"\n#include \"framework/gui/Messageboxes.h\"\n",
                    {"src/runner/Runproject.cpp:2: runner includes framework/gui/Messageboxes.h of "
                     "framework/gui, a layer after it"}},
        IncludeCase{"TheOutputReachesNoRunner", Tree::Sources, "output/Spsoutputcommand.cpp",
                    "#include \"runner/Runproject.h\"\n",
                    {"src/output/Spsoutputcommand.cpp:1: output includes runner/Runproject.h of runner, a layer "
                     "after it"}},
        IncludeCase{"WindowsInOrder", Tree::Sources, "network/Map.cpp",
                    "#include \"output/Spsoutput.h\"\n#include \"plot/Plot.h\"\n#include \"shell/Fbmainform.h\"\n",
                    {"src/network/Map.cpp:3: network includes shell/Fbmainform.h of shell, a layer after it"}},
        IncludeCase{"WindowBaseReachesNoModel", Tree::Sources, "framework/gui/Webservices.cpp",
                    "#include \"framework/app/Updatesettings.h\"\n#include \"model/Settings.h\"\n",
                    {"src/framework/gui/Webservices.cpp:2: framework/gui/Webservices.cpp includes "
                     "model/Settings.h, which it must not reach"}},
        IncludeCase{"PickPlotWindowReachesNoComputation", Tree::Sources, "network/PickPlotForm.h",
                    "#include \"model/Tessordefinitions.h\"\n#include \"compute/Compute.h\"\n",
                    {"src/network/PickPlotForm.h:2: network/PickPlotForm.h includes compute/Compute.h, "
                     "which it must not reach"}},
        IncludeCase{"OnlyThePickPlotWindowIsHeldFromComputation", Tree::Sources, "network/Networkmap.cpp",
                    "#include \"compute/Compute.h\"\n", {}},
        IncludeCase{"TestsOfTheWindowBaseMayUseTheModel", Tree::Tests, "framework/gui/Webservices_test.cpp",
                    "#include \"model/Settings.h\"\n", {}},
        IncludeCase{"SubfolderIsOfItsFoldersLayer", Tree::Sources, "import/reread/Rereadstorer.cpp",
                    "#include \"import/reread/Rereadplan.h\"\n#include \"import/Inputfiles.h\"\n"
                    "#include \"database/Dbmanager.h\"\n#include \"compute/Compute.h\"\n",
                    {"src/import/reread/Rereadstorer.cpp:4: import/reread includes compute/Compute.h of compute, "
                     "a layer after it"}},
        IncludeCase{"SubfolderOfALaterLayer", Tree::Sources, "database/Dbmanager.cpp",
                    "#include \"import/reread/Rereadplan.h\"\n",
                    {"src/database/Dbmanager.cpp:1: database includes import/reread/Rereadplan.h of import/reread, "
                     "a layer after it"}},
        IncludeCase{"LayerIncludesItsSubfolder", Tree::Sources, "import/Observationimport.cpp",
                    "#include \"import/reread/Rereadstorer.h\"\n", {}},
        IncludeCase{"NameThatOnlyBeginsLikeALayer", Tree::Sources, "imports/Files.cpp", "",
                    {"src/imports/Files.cpp:1: folder imports is not in the layer order"}},
        IncludeCase{"TestSubfolderOfALayer", Tree::Tests, "import/reread/Rereadplan_test.cpp",
                    "#include \"import/reread/Rereadplan.h\"\n#include \"compute/Compute.h\"\n",
                    {"tests/import/reread/Rereadplan_test.cpp:2: import/reread includes compute/Compute.h of "
                     "compute, a layer after it"}},
        IncludeCase{"FolderOutsideTheOrder", Tree::Sources, "reports/Report.cpp", "",
                    {"src/reports/Report.cpp:1: folder reports is not in the layer order"}},
        IncludeCase{"ProgramMainIncludesAnyLayer", Tree::Sources, "main.cpp",
                    "#include \"shell/Fbmainform.h\"\n#include \"runner/Runproject.h\"\n", {}},
        IncludeCase{"ProgramMainIncludesNothingOutsideSrc", Tree::Sources, "runproject_main.cpp",
                    "#include \"runner/Runproject.h\"\n#include \"Benchargs.h\"\n#include \"bench/Surveygen.h\"\n",
                    {"src/runproject_main.cpp:2: runproject_main.cpp includes Benchargs.h, which is not a source of src/",
                     "src/runproject_main.cpp:3: runproject_main.cpp includes bench/Surveygen.h, outside the layers"}},
        IncludeCase{"TestOfLaterLayer", Tree::Tests, "compute/Startrun_test.cpp",
                    "#include \"support/Testutils.h\"\n#include \"import/Importtestsupport.h\"\n"
                    "#include \"output/Spsoutput.h\"\n#include \"bench/Surveygen.h\"\n",
                    {"tests/compute/Startrun_test.cpp:3: compute includes output/Spsoutput.h of output, a "
                     "layer after it",
                     "tests/compute/Startrun_test.cpp:4: compute includes bench/Surveygen.h, outside the layers"}},
        IncludeCase{"TestFolderOutsideTheOrder", Tree::Tests, "survey/Survey_test.cpp",
                    "#include \"output/Spsoutput.h\"\n#include \"Surveygen.h\"\n", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A source's text by its path relative to src/; nothing for a file that is not there.
using SourceReader = std::function<std::optional<std::string>(const std::string&)>;

bool IsRulesFile(const std::string& file)
{
    const std::string stem = std::filesystem::path(file).stem().string();
    return stem.size() > 5 && stem.compare(stem.size() - 5, 5, "rules") == 0;
}

// "src/path:line: ..." for every Qt header that file includes, itself or through the
// headers of ours it includes, however deep.
std::vector<std::string> CheckQtFree(const std::string& file, const SourceReader& read)
{
    static const std::regex ours(R"re(^\s*#\s*include\s*"([^"]+)")re");
    static const std::regex qt(R"re(^\s*#\s*include\s*<(Q[^>]*)>)re");
    std::vector<std::string> faults;
    std::set<std::string> seen{file};
    std::vector<std::string> pending{file};
    while (!pending.empty()) {
        const std::string current = pending.back();
        pending.pop_back();
        const std::optional<std::string> text = read(current);
        if (!text)
            continue;  // a generated header or one outside src/
        std::istringstream lines(*text);
        std::string line;
        for (int number = 1; std::getline(lines, line); ++number) {
            std::smatch m;
            if (std::regex_search(line, m, qt)) {
                std::string fault = "src/" + current + ":" + std::to_string(number) + ": " + file +
                                    " includes Qt header <" + m[1].str() + ">";
                if (current != file)
                    fault += " through " + current;
                faults.push_back(std::move(fault));
            } else if (std::regex_search(line, m, ours)) {
                std::filesystem::path target(m[1].str());
                if (!target.has_parent_path())
                    target = std::filesystem::path(current).parent_path() / target;
                if (seen.insert(target.generic_string()).second)
                    pending.push_back(target.generic_string());
            }
        }
    }
    return faults;
}

struct QtFreeCase {
    const char* name;
    const char* file;
    std::map<std::string, std::string> sources;
    std::vector<std::string> faults;
};

void PrintTo(const QtFreeCase& c, std::ostream* os) { *os << c.name; }

class QtFreeRule : public ::testing::TestWithParam<QtFreeCase> {};

TEST_P(QtFreeRule, NamesEachQtHeaderReached)
{
    const QtFreeCase& c = GetParam();
    const SourceReader read = [&c](const std::string& path) -> std::optional<std::string> {
        const auto it = c.sources.find(path);
        return it == c.sources.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
    EXPECT_EQ(CheckQtFree(c.file, read), c.faults);
}

INSTANTIATE_TEST_SUITE_P(
    Layers, QtFreeRule,
    ::testing::Values(
        QtFreeCase{"StandardAndOurHeaders",
                   "shell/Toolsrules.cpp",
                   {{"shell/Toolsrules.cpp", "#include \"shell/Toolsrules.h\"\n#include <filesystem>\n"},
                    {"shell/Toolsrules.h", "#include <string>\n#include \"model/Settings.h\"\n"},
                    {"model/Settings.h", "#include <memory>\n"}},
                   {}},
        QtFreeCase{"QtHeaderInTheFile",
                   "shell/Toolsrules.cpp",
                   {{"shell/Toolsrules.cpp", "#include \"shell/Toolsrules.h\"\n\n#include <QLocale>\n"},
                    {"shell/Toolsrules.h", "#include <string>\n"}},
                   {"src/shell/Toolsrules.cpp:3: shell/Toolsrules.cpp includes Qt header <QLocale>"}},
        QtFreeCase{"QtHeaderThroughHeadersOfOurs",
                   "network/Networkmaprules.h",
                   {{"network/Networkmaprules.h", "#include \"network/Networkmap.h\"\n"},
                    {"network/Networkmap.h", "#include \"Mapitems.h\"\n// #include <QPointF> unused\n"},
                    {"network/Mapitems.h", "#include <vector>\n#include <QtGui/QColor>\n"}},
                   {"src/network/Mapitems.h:2: network/Networkmaprules.h includes Qt header <QtGui/QColor> through "
                    "network/Mapitems.h"}},
        QtFreeCase{"HeadersIncludingEachOther",
                   "plot/Singleplotrules.h",
                   {{"plot/Singleplotrules.h", "#include \"plot/Singleplotmodel.h\"\n"},
                    {"plot/Singleplotmodel.h", "#include \"plot/Singleplotrules.h\"\n#include \"Builddate.h\"\n"}},
                   {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Layers, RulesFilesReachNoQt)
{
    const std::filesystem::path root = std::filesystem::path(TESSOR_SOURCE_DIR) / "src";
    const SourceReader read = [&root](const std::string& path) -> std::optional<std::string> {
        std::ifstream in(root / path, std::ios::binary);
        if (!in)
            return std::nullopt;
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    };
    int checked = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        const std::string ext = entry.path().extension().string();
        const std::string relative = entry.path().lexically_relative(root).generic_string();
        if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp") || !IsRulesFile(relative))
            continue;
        ++checked;
        for (const std::string& fault : CheckQtFree(relative, read))
            ADD_FAILURE() << fault;
    }
    EXPECT_GT(checked, 0);
}

TEST(Layers, SourcesIncludeOnlyEarlierFolders)
{
    for (const std::string& fault : CheckTree(Tree::Sources, std::filesystem::path(TESSOR_SOURCE_DIR) / "src"))
        ADD_FAILURE() << fault;
}

TEST(Layers, TestsOfALayerIncludeOnlyThatLayerAndEarlierOnes)
{
    for (const std::string& fault : CheckTree(Tree::Tests, std::filesystem::path(TESSOR_SOURCE_DIR) / "tests"))
        ADD_FAILURE() << fault;
}

}  // namespace

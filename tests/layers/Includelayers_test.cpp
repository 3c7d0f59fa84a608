// Every folder of src/ includes only folders before it in the layer order (the core
// first, then the windows); a test folder named after a layer includes only that layer
// and the ones before it. A folder inside a layer's folder (import/reread) belongs to that
// layer. A few sources are held to narrower arrows than their layer's,
// and the halves of windows without Qt ("...rules" files) reach no Qt header. An include
// in angle brackets of a layer's header counts as one in quotes, and the libraries each
// folder's library and tests link keep the same order.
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

// The position in this list is a folder's layer, so a folder may include only folders at its own
// position or earlier. For example, model is 3 and database is 4, so model including database
// gives 4 > 3, which is a fault. The core folders (utils through runner) all come before
// framework/gui and the window folders.
const std::vector<std::string> LayerOrder = {
    "framework/utils", "framework/app", "framework/db", "model",     "database", "import", "compute",
    "output",          "runner",        "framework/gui", "plot",     "multiplot", "network", "shell",
};

// Includes a source may not have although the layer order allows them: the window
// library's base reaches the settings through an interface of its own, and the pick plot
// window needs nothing of the computation.
struct ForbiddenArrow {
    // Compared for equality with the including file's folder or with its path minus the extension.
    // "network/PickPlotForm" therefore matches both PickPlotForm.h and PickPlotForm.cpp.
    const char* from;  // a folder, or one file without its extension
    // Compared for equality with the included header's folder, so an entry for "model" does not
    // catch a subfolder such as "model/x".
    const char* to;    // a folder
};
// These entries are consulted only once the layer order already allows the include, and only for
// src/. Tests of framework/gui may still include the model.
const std::vector<ForbiddenArrow> ForbiddenArrows = {
    {"framework/gui", "model"},
    {"network/PickPlotForm", "compute"},
};

// The arrow is forbidden when either the folder or the stem equals an entry's from and the target
// folder equals its to. CheckLinks has no file stem, so it passes the folder in both places.
bool IsForbiddenFolderArrow(const std::string& folder, const std::string& stem, const std::string& targetFolder)
{
    return std::any_of(ForbiddenArrows.begin(), ForbiddenArrows.end(), [&](const ForbiddenArrow& a) {
        return (folder == a.from || stem == a.from) && targetFolder == a.to;
    });
}

bool IsForbiddenArrow(const std::string& file, const std::string& targetFolder)
{
    // For "network/PickPlotForm.h", the folder is "network" and the stem is
    // "network/PickPlotForm". Both use '/' separators whatever the platform.
    const std::filesystem::path path(file);
    return IsForbiddenFolderArrow(path.parent_path().generic_string(),
                                  (path.parent_path() / path.stem()).generic_string(), targetFolder);
}

// Returns the index of the first layer that is the folder itself or a prefix of it followed by
// '/'. "import/reread" gives import's 5, while "imports", "framework" and the empty folder give
// -1.
int LayerOf(const std::string& folder)
{
    const auto it = std::find_if(LayerOrder.begin(), LayerOrder.end(), [&folder](const std::string& layer) {
        // The required '/' keeps a folder that only begins like a layer (imports) out of that
        // layer.
        return folder == layer || folder.starts_with(layer + "/");
    });
    return it == LayerOrder.end() ? -1 : static_cast<int>(it - LayerOrder.begin());
}

// Tree picks the root named in faults and the rules applied. Only Sources reports unlisted
// folders, has a program main and applies forbidden arrows. Only Tests may include support/.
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
    // The folder of the path relative to the tree's root. "main.cpp" yields an empty folder, which
    // is what marks a program main.
    const std::string folder = std::filesystem::path(file).parent_path().generic_string();
    const int layer = LayerOf(folder);
    const std::string root = tree == Tree::Sources ? "src/" : "tests/";
    // A file at the root of tests/ has an empty folder but layer -1, so it takes the early return
    // below with no faults.
    const bool programMain = tree == Tree::Sources && folder.empty();
    if (layer < 0 && !programMain) {
        // Test folders that are not layers (support, survey, program, ...) may use anything.
        if (tree == Tree::Sources)
            faults.push_back(root + file + ":1: folder " + folder + " is not in the layer order");
        return faults;
    }
    // Group 2 holds a quoted path and group 3 an angle-bracket one. Spaces are allowed before and
    // after '#', but a line starting with "//" cannot match because '#' must come first after
    // leading whitespace.
    static const std::regex include(R"re(^\s*#\s*include\s*("([^"]+)"|<([^>]+)>))re");
    std::string line;
    // Numbering starts at 1 so each fault cites the line as an editor shows it.
    for (int number = 1; std::getline(text, line); ++number) {
        std::smatch m;
        if (!std::regex_search(line, m, include))
            continue;
        const bool angle = m[3].matched;
        const std::string target = angle ? m[3].str() : m[2].str();
        // "model/Settings.h" gives "model", while "Local.h" gives an empty folder, meaning a
        // header beside the including file.
        const std::string targetFolder = std::filesystem::path(target).parent_path().generic_string();
        // In angle brackets only a layer's header is ours; the rest are the system's and the libraries'.
        if (angle && LayerOf(targetFolder) < 0)
            continue;
        const std::string where = root + file + ":" + std::to_string(number) + ": ";
        // An empty target folder is always accepted for a layer's file. For a program main it is
        // accepted only when besideExists confirms the file sits in src/, and it is a fault when
        // no besideExists is given.
        if (targetFolder.empty()) {
            // A file of the same folder; for a program's main, one of src/ itself.
            if (programMain && !(besideExists && besideExists(target)))
                faults.push_back(where + file + " includes " + target + ", which is not a source of src/");
            continue;
        }
        const int targetLayer = LayerOf(targetFolder);
        // A program main may include any layer at any position, so only unknown folders such as
        // bench/ are faults for it.
        if (programMain) {
            if (targetLayer < 0)
                faults.push_back(where + file + " includes " + target + ", outside the layers");
            continue;
        }
        // The later-layer test comes before the forbidden-arrow test, so a forbidden arrow is
        // reported only for includes the order itself allows, and each include yields at most one
        // fault.
        if (targetLayer < 0) {
            // Tests may use their shared support folder, which is not a layer.
            if (tree == Tree::Tests && targetFolder == "support")
                continue;
            faults.push_back(where + folder + " includes " + target + ", outside the layers");
        } else if (targetLayer > layer) {
            faults.push_back(where + folder + " includes " + target + " of " + targetFolder +
                             ", a layer after it");
        } else if (tree == Tree::Sources && IsForbiddenArrow(file, targetFolder)) {
            // Reported with the file rather than the folder, since the narrower rule may name a
            // single file.
            faults.push_back(where + file + " includes " + target + ", which it must not reach");
        }
    }
    return faults;
}

// Walks every .h and .cpp under root recursively and concatenates the faults of each. The order of
// the faults follows the directory iterator, which the standard leaves unspecified.
std::vector<std::string> CheckTree(Tree tree, const std::filesystem::path& root)
{
    std::vector<std::string> faults;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp"))
            continue;
        std::ifstream in(entry.path());
        // A '/'-separated path relative to the root, which LayerOf and the fault text expect on
        // every platform.
        const std::string relative = entry.path().lexically_relative(root).generic_string();
        // Answers for a program main whether a header it includes without a folder exists directly
        // in the root.
        const auto besideExists = [&root](const std::string& name) { return std::filesystem::exists(root / name); };
        for (std::string& fault : CheckIncludes(tree, relative, in, besideExists))
            faults.push_back(std::move(fault));
    }
    return faults;
}

// One command of a CMake file: its name, its arguments, the line it begins on.
struct CMakeCall {
    std::string name;
    std::vector<std::string> args;
    // A 1-based line on which the command's name stands.
    int line = 0;
};

// Blanks out comments that fall outside quotes, then takes each identifier followed by '(' as a
// command whose arguments are the whitespace-separated words up to the first ')' after the '('.
std::vector<CMakeCall> ReadCMakeCalls(const std::string& text)
{
    std::string plain;  // comments blanked, line ends kept
    // Flips on every '"', so a '#' between quotes stays in the text rather than starting a
    // comment.
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '"')
            quoted = !quoted;
        if (text[i] == '#' && !quoted) {
            // Skips to the comment's line end. The newline is appended once below, and the loop's
            // ++i then steps past it, so the line count stays intact.
            while (i < text.size() && text[i] != '\n')
                ++i;
            if (i < text.size())
                plain += '\n';
            continue;
        }
        plain += text[i];
    }
    std::vector<CMakeCall> calls;
    static const std::regex call(R"re(([A-Za-z_][A-Za-z0-9_]*)\s*\()re");
    for (auto it = std::sregex_iterator(plain.begin(), plain.end(), call); it != std::sregex_iterator(); ++it) {
        const std::size_t open = static_cast<std::size_t>(it->position(0) + it->length(0));
        const std::size_t close = plain.find(')', open);
        // An unclosed call ends parsing of the whole text, not just of that call.
        if (close == std::string::npos)
            break;
        CMakeCall c{(*it)[1].str(), {}, 1 + static_cast<int>(std::count(plain.begin(), plain.begin() + it->position(0), '\n'))};
        // Splitting on whitespace makes "SQLite::SQLite3" on a continuation line one argument, and
        // leaves any quotes inside the words.
        std::istringstream words(plain.substr(open, close - open));
        for (std::string word; words >> word;)
            c.args.push_back(word);
        calls.push_back(std::move(c));
    }
    return calls;
}

// "path:line: ..." for every link of a library of ours that breaks the order: a folder's
// library (tessor_library NAME FOLDER DEPS ... CORE_DEPS ...) or a test folder's program
// (tessor_test NAME FOLDER DEPS ...) linking a library of a later folder, and the same
// through target_link_libraries. libraries names the folder of each library of ours.
std::vector<std::string> CheckLinks(Tree tree, const std::string& file, const std::string& text,
                                    std::map<std::string, std::string>& libraries)
{
    const std::vector<CMakeCall> calls = ReadCMakeCalls(text);
    // Only targets made by this file's own tessor_library or tessor_test calls are checked. Other
    // targets named in target_link_libraries are skipped.
    std::map<std::string, std::string> targets;  // the folder of each target this file makes
    // The command that names a target and its folder in the tree being checked.
    const std::string made = tree == Tree::Sources ? "tessor_library" : "tessor_test";
    for (const CMakeCall& c : calls) {
        if (c.name != made || c.args.size() < 2)
            continue;
        // The first argument is the target's name and the second its folder. A call with fewer
        // than two arguments is ignored.
        targets[c.args[0]] = c.args[1];
        if (tree == Tree::Sources) {
            // Only src/ adds to the shared map, so the sources must be read before the tests,
            // which look their dependencies up in it. The whole file is scanned first, so a call
            // may link a library declared further down.
            libraries[c.args[0]] = c.args[1];
            // A library with CORE also makes "<name>_core" in the same folder. For example,
            // tessor_plot in plot also yields tessor_plot_core in plot.
            if (std::find(c.args.begin(), c.args.end(), "CORE") != c.args.end())
                libraries[c.args[0] + "_core"] = c.args[1];
        }
    }
    std::vector<std::string> faults;
    const auto check = [&](const CMakeCall& c, const std::string& target, const std::string& dependency) {
        const auto from = targets.find(target);
        const auto to = libraries.find(dependency);
        // Names absent from the maps, such as tessor_identity, Qt6::Gui, PUBLIC or a test program,
        // are skipped without a fault.
        if (from == targets.end() || to == libraries.end())
            return;  // a program, a library of the system's, or a folder outside the order
        const int layer = LayerOf(from->second);
        const int targetLayer = LayerOf(to->second);
        // A folder outside the order, such as the tests' program folder, is exempt here.
        if (layer < 0 || targetLayer < 0)
            return;
        const std::string where = file + ":" + std::to_string(c.line) + ": " + target + " of " + from->second + " links " +
                                  dependency + " of " + to->second;
        // Forbidden arrows are checked with the target's folder standing in for the stem. Only
        // folder entries such as framework/gui to model can match; entries naming a single file do
        // not.
        if (targetLayer > layer)
            faults.push_back(where + ", a layer after it");
        else if (tree == Tree::Sources && IsForbiddenFolderArrow(from->second, from->second, to->second))
            faults.push_back(where + ", which it must not reach");
    };
    // Section words are never libraries themselves. CORE switches to stems until the next keyword,
    // so in "DEPS tessor_gui CORE Plotmodel Plotrules CORE_DEPS tessor_model" only tessor_gui and
    // tessor_model are checked.
    static const std::set<std::string> keywords = {"PUBLIC", "PRIVATE", "INTERFACE", "QT", "DEPS", "CORE_DEPS"};
    for (const CMakeCall& c : calls) {
        if (c.args.empty())
            continue;
        if (c.name == "target_link_libraries") {
            // Starts at 1 because the first argument is the target that does the linking.
            // Visibility words fall through check as unknown names.
            for (std::size_t i = 1; i < c.args.size(); ++i)
                check(c, c.args[0], c.args[i]);
        } else if (c.name == made && c.args.size() >= 2) {
            // The files named after CORE are stems, not libraries.
            bool stems = false;
            // Starts at 2, past the target's name and folder.
            for (std::size_t i = 2; i < c.args.size(); ++i) {
                if (keywords.count(c.args[i]) != 0 || c.args[i] == "CORE") {
                    stems = c.args[i] == "CORE";
                    continue;
                }
                if (!stems)
                    check(c, c.args[0], c.args[i]);
            }
        }
    }
    return faults;
}

std::string ReadText(const std::filesystem::path& path)
{
    // Binary mode keeps line ends as they are. A file that cannot be opened yields an empty
    // string, which CheckLinks reads as no calls.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct IncludeCase {
    const char* name;
    Tree tree;
    const char* file;
    const char* text;
    // The expected faults, in the order CheckIncludes reports them.
    std::vector<std::string> faults;
};

// Makes gtest print a case by its name rather than by its bytes.
void PrintTo(const IncludeCase& c, std::ostream* os) { *os << c.name; }

class IncludeRule : public ::testing::TestWithParam<IncludeCase> {};

TEST_P(IncludeRule, NamesFileAndLineOfEachFault)
{
    const IncludeCase& c = GetParam();
    std::istringstream text(c.text);
    // No besideExists is passed, so a program main's include without a folder is always a fault
    // here, as the Benchargs.h case expects.
    EXPECT_EQ(CheckIncludes(c.tree, c.file, text), c.faults);
}

// Each case's name becomes its test's name, so the names must be unique and usable as identifiers.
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
        IncludeCase{"AngleBracketsOfALaterLayer", Tree::Sources, "model/Settings.cpp",
                    "#include <vector>\n#include <minizip/unzip.h>\n#include <sys/stat.h>\n"
                    "#include <framework/utils/Stringutils.h>\n# include <database/Dbmanager.h>\n",
                    {"src/model/Settings.cpp:5: model includes database/Dbmanager.h of database, a layer after it"}},
        IncludeCase{"AngleBracketsInATest", Tree::Tests, "database/Dbmanager_test.cpp",
                    "#include <gtest/gtest.h>\n#include <import/reread/Rereadplan.h>\n",
                    {"tests/database/Dbmanager_test.cpp:2: database includes import/reread/Rereadplan.h of "
                     "import/reread, a layer after it"}},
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
    // Requires more than five characters, so a stem that is just "rules" is not a rules file,
    // while "Toolsrules" is. The match is case-sensitive.
    return stem.size() > 5 && stem.compare(stem.size() - 5, 5, "rules") == 0;
}

// "src/path:line: ..." for every Qt header that file includes, itself or through the
// headers of ours it includes, however deep.
std::vector<std::string> CheckQtFree(const std::string& file, const SourceReader& read)
{
    // Only quoted includes are followed, as they name headers of ours.
    static const std::regex ours(R"re(^\s*#\s*include\s*"([^"]+)")re");
    // Matches any angle-bracket include beginning with a capital Q, which covers both <QLocale>
    // and <QtGui/QColor>.
    static const std::regex qt(R"re(^\s*#\s*include\s*<(Q[^>]*)>)re");
    std::vector<std::string> faults;
    // The file is marked seen from the start, so headers that include each other, including
    // including the file back, are read once and the walk ends.
    std::set<std::string> seen{file};
    // A stack, so headers are visited depth-first and faults come in that order.
    std::vector<std::string> pending{file};
    while (!pending.empty()) {
        const std::string current = pending.back();
        pending.pop_back();
        const std::optional<std::string> text = read(current);
        // Whatever the reader cannot supply, such as a generated header, is neither checked nor
        // followed.
        if (!text)
            continue;  // a generated header or one outside src/
        std::istringstream lines(*text);
        std::string line;
        for (int number = 1; std::getline(lines, line); ++number) {
            std::smatch m;
            // Qt is tested first, and the two patterns cannot both match one line, since one needs
            // '<' and the other '"'.
            if (std::regex_search(line, m, qt)) {
                // The fault cites the header that holds the include, while naming the rules file
                // that reached it.
                std::string fault = "src/" + current + ":" + std::to_string(number) + ": " + file +
                                    " includes Qt header <" + m[1].str() + ">";
                if (current != file)
                    fault += " through " + current;
                faults.push_back(std::move(fault));
            } else if (std::regex_search(line, m, ours)) {
                std::filesystem::path target(m[1].str());
                // A bare name is taken from the current header's folder. "Mapitems.h" read from
                // network/Networkmap.h becomes network/Mapitems.h. A path with a folder is taken
                // relative to src/.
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
    // Path-to-text pairs standing in for src/. A path not listed reads as absent.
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

// Runs CheckQtFree over every rules file in the real src/ tree.
TEST(Layers, RulesFilesReachNoQt)
{
    const std::filesystem::path root = std::filesystem::path(TESSOR_SOURCE_DIR) / "src";
    const SourceReader read = [&root](const std::string& path) -> std::optional<std::string> {
        // A file that cannot be opened reads as absent, matching the map-based reader in the
        // parameterised test.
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
    // Requires at least one rules file, so a wrong root or an empty tree cannot pass by checking
    // nothing.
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

struct LinkCase {
    const char* name;
    const char* sources;  // src/CMakeLists.txt
    const char* tests;    // tests/CMakeLists.txt
    std::vector<std::string> faults;
};

void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

class LinkRule : public ::testing::TestWithParam<LinkCase> {};

TEST_P(LinkRule, NamesFileAndLineOfEachWrongWayLink)
{
    const LinkCase& c = GetParam();
    std::map<std::string, std::string> libraries;
    // src/ is checked first so that the libraries map is filled before the tests' links are looked
    // up in it.
    std::vector<std::string> faults = CheckLinks(Tree::Sources, "src/CMakeLists.txt", c.sources, libraries);
    for (std::string& fault : CheckLinks(Tree::Tests, "tests/CMakeLists.txt", c.tests, libraries))
        faults.push_back(std::move(fault));
    EXPECT_EQ(faults, c.faults);
}

// Shared by two cases. tessor_identity, SQLite::SQLite3 and Qt6::Gui are never made here, so they
// are skipped. Plot's CORE adds tessor_plot_core, which test_plot_core's folder plot/core, of
// plot's layer, may link.
const char* const InOrder = "tessor_library(tessor_utils framework/utils DEPS tessor_identity)\n"
                            "tessor_library(tessor_model model DEPS tessor_utils)\n"
                            "tessor_library(tessor_database database DEPS tessor_model\n  SQLite::SQLite3)\n"
                            "tessor_library(tessor_gui framework/gui QT DEPS tessor_utils Qt6::Gui)\n"
                            "tessor_library(tessor_plot plot QT DEPS tessor_gui tessor_model\n"
                            "  CORE Plotmodel Plotrules\n  CORE_DEPS tessor_model)\n";

INSTANTIATE_TEST_SUITE_P(
    Layers, LinkRule,
    ::testing::Values(
        LinkCase{"InOrder", InOrder,
                 "tessor_test(test_model model DEPS tessor_model)\n"
                 "tessor_test(test_framework_gui framework/gui QT DEPS tessor_gui tessor_model)\n"
                 "tessor_test(test_plot_core plot/core DEPS tessor_plot_core)\n"
                 "tessor_test(test_program program DEPS tessor_plot SQLite::SQLite3)\n",
                 {}},
        LinkCase{"LibraryLinksALaterFolder",
                 "tessor_library(tessor_model model DEPS tessor_utils # tessor_database in a comment\n"
                 "  tessor_database)\ntessor_library(tessor_database database DEPS tessor_model)\n"
                 "tessor_library(tessor_utils framework/utils)\n",
                 "",
                 {"src/CMakeLists.txt:1: tessor_model of model links tessor_database of database, a layer after it"}},
        LinkCase{"TargetLinkLibrariesOfALaterFolder",
                 "tessor_library(tessor_model model)\ntessor_library(tessor_database database DEPS tessor_model)\n"
                 "tessor_library(tessor_gui framework/gui QT)\n"
                 "target_link_libraries(tessor_database PUBLIC tessor_gui)\n",
                 "",
                 {"src/CMakeLists.txt:4: tessor_database of database links tessor_gui of framework/gui, a layer after "
                  "it"}},
        LinkCase{"CoreOfAWindowFolderLinksALaterOne",
                 "tessor_library(tessor_plot plot QT DEPS tessor_gui CORE Plotmodel CORE_DEPS tessor_shell_core)\n"
                 "tessor_library(tessor_gui framework/gui QT)\n"
                 "tessor_library(tessor_shell shell QT DEPS tessor_plot CORE Shellrules)\n",
                 "",
                 {"src/CMakeLists.txt:1: tessor_plot of plot links tessor_shell_core of shell, a layer after it"}},
        LinkCase{"WindowBaseLinksNoModel",
                 "tessor_library(tessor_model model)\ntessor_library(tessor_gui framework/gui QT DEPS tessor_model)\n",
                 "",
                 {"src/CMakeLists.txt:2: tessor_gui of framework/gui links tessor_model of model, which it must not "
                  "reach"}},
        LinkCase{"TestOfALayerLinksALaterOne", InOrder,
                 "tessor_test(test_model model DEPS tessor_model tessor_database)\n"
                 "tessor_test(test_import_reread import/reread DEPS tessor_model)\n"
                 "target_link_libraries(test_import_reread PRIVATE tessor_plot)\n",
                 {"tests/CMakeLists.txt:1: test_model of model links tessor_database of database, a layer after it",
                  "tests/CMakeLists.txt:3: test_import_reread of import/reread links tessor_plot of plot, a layer "
                  "after it"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Checks the real build files, src/ first, with the library map carried over to the tests.
TEST(Layers, LibrariesLinkOnlyEarlierFolders)
{
    const std::filesystem::path root(TESSOR_SOURCE_DIR);
    std::map<std::string, std::string> libraries;
    for (const std::string& fault :
         CheckLinks(Tree::Sources, "src/CMakeLists.txt", ReadText(root / "src" / "CMakeLists.txt"), libraries))
        ADD_FAILURE() << fault;
    // Read from the file: a library of every folder.
    EXPECT_GE(libraries.size(), LayerOrder.size());
    // Test programs are judged against the libraries just read from src/.
    for (const std::string& fault :
         CheckLinks(Tree::Tests, "tests/CMakeLists.txt", ReadText(root / "tests" / "CMakeLists.txt"), libraries))
        ADD_FAILURE() << fault;
}

}  // namespace

// Starts the real program headless and closes it the way a desktop session would.
#include <chrono>
#include <cstdlib>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <spawn.h>
#include <string>
#include <sqlite3.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "framework/utils/Definitions.h"
#include "model/Settings.h"
#include "support/Testutils.h"

extern char** environ;

namespace {

// True once the process has installed its own SIGTERM handler.
bool CatchesTerm(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("SigCgt:", 0) == 0) {
            unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
            return (mask >> (SIGTERM - 1)) & 1ULL;
        }
    }
    return false;
}

bool WaitExit(pid_t pid, int& status, std::chrono::seconds limit)
{
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// Starts a program with its arguments in a folder of its own, its output into the files
// "stdout" and "stderr" of outputs when given; 0 when it could not.
pid_t Spawn(const std::string& path, const std::vector<std::string>& arguments, const std::filesystem::path& folder,
            const std::filesystem::path& outputs = {})
{
    std::vector<std::string> texts{path};
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    const std::string out = (outputs / "stdout").string(), err = (outputs / "stderr").string();
    if (!outputs.empty()) {
        ::posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    const int error = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : 0;
}

// The words after `command` on the first line of the README's first section that names
// it; empty when no line does.
std::vector<std::string> ReadmeArguments(const std::string& command)
{
    std::ifstream readme(std::filesystem::path(TESSOR_SOURCE_DIR) / "README.md");
    std::string line;
    while (std::getline(readme, line)) {
        if (line.rfind("## ", 0) == 0)
            break;  // the first section ends
        const std::size_t at = line.find(command + " ");
        if (at == std::string::npos)
            continue;
        std::istringstream words(line.substr(at + command.size()));
        std::vector<std::string> arguments;
        for (std::string word; words >> word && word != "&&";)
            arguments.push_back(word);
        return arguments;
    }
    return {};
}

// The options a command's section of the runner's manual names: in its usage block and
// in the first cells of its table of options.
std::set<std::string> ManualOptions(const std::string& command)
{
    std::ifstream manual(std::filesystem::path(TESSOR_SOURCE_DIR) / "docs" / "manual" / "12-runner.md");
    const std::regex option("--[a-z][a-z-]*");
    std::set<std::string> options;
    bool inSection = false, inUsage = false;
    for (std::string line; std::getline(manual, line);) {
        if (line.rfind("## ", 0) == 0)
            inSection = line == "## " + command;
        if (!inSection)
            continue;
        if (line.rfind("```", 0) == 0)
            inUsage = !inUsage;
        std::string text = inUsage ? line : std::string();
        if (line.rfind("| `", 0) == 0)
            text = line.substr(0, line.find('|', 1));
        for (std::sregex_iterator it(text.begin(), text.end(), option), end; it != end; ++it)
            options.insert(it->str());
    }
    return options;
}

// The whole text of a file.
std::string FileText(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The receivers the project database holds, -1 while it cannot be read.
int StoredReceivers(const std::filesystem::path& database)
{
    sqlite3* db = nullptr;
    int count = -1;
    if (::sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        ::sqlite3_busy_timeout(db, 2000);
        sqlite3_stmt* statement = nullptr;
        if (::sqlite3_prepare_v2(db, "select count(*) from receiver", -1, &statement, nullptr) == SQLITE_OK &&
            ::sqlite3_step(statement) == SQLITE_ROW)
            count = ::sqlite3_column_int(statement, 0);
        ::sqlite3_finalize(statement);
    }
    ::sqlite3_close(db);
    return count;
}

// Settings of their own for a started program, with the update check off: a test makes
// no network call. Answers the settings file.
std::filesystem::path OwnSettings(const TestSupport::TempDir& config)
{
    std::filesystem::create_directories(config / MakerShortName / "tessor");
    const std::filesystem::path file = config / MakerShortName / "tessor" / "tessor.ini";
    TestSupport::WriteFile(file, "[APPLICATION]\r\nUpdateCheckFrequency=4\r\n");
    ::setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
    return file;
}

}  // namespace

TEST(Program, StartsHeadlessAndClosesOnTerminate)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Settings of its own, with the update check off: a test makes no network call.
    TestSupport::TempDir config;
    std::filesystem::create_directories(config / MakerShortName / "tessor");
    TestSupport::WriteFile(config / MakerShortName / "tessor" / "tessor.ini",
                           "[APPLICATION]\r\nUpdateCheckFrequency=4\r\n");
    ::setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
    // A working folder of its own: the program makes its "Project" folder there.
    TestSupport::TempDir work;
    char program[] = TESSOR_PROGRAM_PATH;
    char* argv[] = {program, nullptr};
    pid_t pid = 0;
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addchdir_np(&actions, work.Path().c_str());
    ASSERT_EQ(::posix_spawn(&pid, program, &actions, nullptr, argv, environ), 0);
    ::posix_spawn_file_actions_destroy(&actions);

    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!CatchesTerm(pid) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(CatchesTerm(pid)) << "program never installed its terminate handler";
    // Give the window time to come up, then ask it to close.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_EQ(::kill(pid, SIGTERM), 0);

    int status = 0;
    if (!WaitExit(pid, status, std::chrono::seconds(30))) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        FAIL() << "program did not close after SIGTERM";
    }
    ASSERT_TRUE(WIFEXITED(status)) << "program ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(std::filesystem::is_directory(work / "Project"));
}

// A logout while a box waits for an answer: the box ends as its cancel and the program
// ends by itself within seconds, not by the last resort that ends it all the same (which
// says so by its exit code).
TEST(Program, TerminateWithABoxOpenEndsTheProgram)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    TestSupport::TempDir config;
    OwnSettings(config);
    TestSupport::TempDir work;
    // A project file that is not there: the start warns in a box and waits.
    const pid_t pid = Spawn(TESSOR_PROGRAM_PATH, {"missing.fbp"}, work.Path());
    ASSERT_NE(pid, 0);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!CatchesTerm(pid) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(CatchesTerm(pid));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    int status = 0;
    if (!WaitExit(pid, status, std::chrono::seconds(30))) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        FAIL() << "program did not end after SIGTERM with a box open";
    }
    ASSERT_TRUE(WIFEXITED(status)) << "program ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the program did not end by itself";
}

// A newcomer's first try, as the README's first section shows it: a sample survey made
// with the generator, opened by the program started in the sample's folder, which reads
// the sample's files into its database and remembers it.
TEST(Program, OpensTheReadmesSampleSurvey)
{
    const std::vector<std::string> generate = ReadmeArguments("tessor_surveygen");
    const std::vector<std::string> run = ReadmeArguments("scripts/run");
    ASSERT_FALSE(generate.empty()) << "the README's first section makes no sample survey";
    ASSERT_EQ(run.size(), 1u) << "the README's first section opens no project with scripts/run";

    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    TestSupport::TempDir config;
    const std::filesystem::path settings = OwnSettings(config);
    TestSupport::TempDir sample;
    int status = 0;
    const pid_t generator = Spawn(TESSOR_SURVEYGEN_PATH, generate, sample.Path());
    ASSERT_NE(generator, 0);
    ASSERT_TRUE(WaitExit(generator, status, std::chrono::seconds(60)));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const std::filesystem::path project = sample / run[0];
    ASSERT_TRUE(std::filesystem::is_regular_file(project)) << project;

    const pid_t pid = Spawn(TESSOR_PROGRAM_PATH, run, sample.Path());
    ASSERT_NE(pid, 0);
    // Opened: the receivers of the sample's receiver file reach its database.
    const std::filesystem::path database =
        sample / "Database" / (project.stem().string() + ".db");
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int stored = -1;
    while ((stored = StoredReceivers(database)) <= 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_GT(stored, 0) << database;
    while (!CatchesTerm(pid) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    if (!WaitExit(pid, status, std::chrono::seconds(60))) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        FAIL() << "program did not close after SIGTERM";
    }
    ASSERT_TRUE(WIFEXITED(status)) << "program ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::vector<std::string> recent = App::Settings(settings.string()).GetRecentProjects();
    ASSERT_FALSE(recent.empty());
    EXPECT_EQ(std::filesystem::weakly_canonical(recent.front()), std::filesystem::weakly_canonical(project));
}

// Every tool of the bench folder says what it does and what each of its options means,
// exits with 0 and needs no display for it; the runner's help lists the options its manual
// names.
TEST(Program, EveryBenchToolPrintsItsHelpWithoutADisplay)
{
    struct Tool {
        const char* name;
        const char* path;
        const char* says;  // a fact its help gives
    };
    const Tool tools[] = {
        {"tessor_runproject", TESSOR_RUNPROJECT_PATH, "Exits with 0 only when"},
        {"tessor_runbench", TESSOR_RUNBENCH_PATH, "--baseline"},
        {"tessor_plotimport", TESSOR_PLOTIMPORT_PATH, "(/usr/bin/time) is the\nlast step's alone"},
        {"tessor_windowgaps", TESSOR_WINDOWGAPS_PATH, "TESSOR_GAPS_VERBOSE=1"},
        {"tessor_movementgaps", TESSOR_MOVEMENTGAPS_PATH, "[DELTA_HOURS]"},
        {"tessor_readgaps", TESSOR_READGAPS_PATH, "[CALLS]"},
        {"tessor_surveygen", TESSOR_SURVEYGEN_PATH, "--seed N"},
        {"tessor_surveyquality", TESSOR_SURVEYQUALITY_PATH, "--vs BUILD"},
    };
    // No display to connect to, and no platform that does without one.
    std::map<std::string, std::string> kept;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (const char* value = std::getenv(name)) {
            kept[name] = value;
            ::unsetenv(name);
        }
    for (const Tool& tool : tools) {
        SCOPED_TRACE(tool.name);
        TestSupport::TempDir folder, outputs;
        int status = -1;
        const pid_t pid = Spawn(tool.path, {"--help"}, folder.Path(), outputs.Path());
        ASSERT_NE(pid, 0);
        ASSERT_TRUE(WaitExit(pid, status, std::chrono::seconds(30)));
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(FileText(outputs / "stderr"), "");
        const std::string help = FileText(outputs / "stdout");
        EXPECT_EQ(help.rfind("usage: " + std::string(tool.name) + " ", 0), 0u) << help;
        EXPECT_NE(help.find(tool.says), std::string::npos) << help;
        EXPECT_NE(help.find("-h, --help"), std::string::npos) << help;
        std::set<std::string> listed;
        std::istringstream lines(help);
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("  --", 0) != 0 && line.rfind("  [", 0) != 0 && line.rfind("  PROJECT", 0) != 0)
                continue;
            std::istringstream words(line);
            std::string name, meaning;
            words >> name;
            std::getline(words, meaning);
            listed.insert(name);
            EXPECT_GE(meaning.size(), 12u) << "no meaning: " << line;
        }
        EXPECT_FALSE(listed.empty()) << help;
        const std::string name = tool.name;
        if (name == "tessor_runproject" || name == "tessor_runbench")
            listed.erase("PROJECT.fbp");
        if (name == "tessor_runproject" || name == "tessor_runbench" || name == "tessor_surveyquality")
            EXPECT_EQ(listed, ManualOptions(tool.name)) << help;
        EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
    }
    for (const auto& [name, value] : kept)
        ::setenv(name.c_str(), value.c_str(), 1);
}

// A command line the runner cannot use exits 2, as its help and the manual say, before it
// reads or writes anything: no project file, two of them, an option it does not know.
TEST(Program, TheRunnerExitsTwoForACommandLineItCannotUse)
{
    const std::vector<std::vector<std::string>> lines = {
        {}, {"a.fbp", "b.fbp"}, {"a.fbp", "--bogus"}, {"--bogus"}};
    for (const std::vector<std::string>& line : lines) {
        SCOPED_TRACE(line.empty() ? std::string("nothing") : line.back());
        TestSupport::TempDir folder, outputs;
        int status = -1;
        const pid_t pid = Spawn(TESSOR_RUNPROJECT_PATH, line, folder.Path(), outputs.Path());
        ASSERT_NE(pid, 0);
        ASSERT_TRUE(WaitExit(pid, status, std::chrono::seconds(30)));
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 2);
        EXPECT_NE(FileText(outputs / "stderr").find("--help lists the options"), std::string::npos);
        EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
    }
}

// The generator's help, where the README and the manual send people: every option the
// manual names and no other, each with what it does, printed without writing anything.
TEST(Program, SurveygenHelpListsTheOptionsOfTheManual)
{
    const std::set<std::string> documented = ManualOptions("tessor_surveygen");
    ASSERT_GT(documented.size(), 10u);
    for (const std::string asked : {"--help", "-h"}) {
        TestSupport::TempDir folder, outputs;
        int status = -1;
        const pid_t pid = Spawn(TESSOR_SURVEYGEN_PATH, {asked}, folder.Path(), outputs.Path());
        ASSERT_NE(pid, 0);
        ASSERT_TRUE(WaitExit(pid, status, std::chrono::seconds(30)));
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << asked;
        EXPECT_EQ(FileText(outputs / "stderr"), "") << asked;
        const std::string help = FileText(outputs / "stdout");
        EXPECT_EQ(help.rfind("usage: tessor_surveygen --out FOLDER", 0), 0u) << help;
        std::set<std::string> listed;
        std::istringstream lines(help);
        for (std::string line; std::getline(lines, line);) {
            const std::size_t at = line.find("  --");
            if (at != 0)
                continue;
            std::istringstream words(line);
            std::string name, meaning;
            words >> name;
            // The option's value, then what it does.
            std::getline(words, meaning);
            listed.insert(name);
            EXPECT_GE(meaning.size(), 12u) << "no meaning: " << line;
        }
        EXPECT_EQ(listed, documented) << help;
        EXPECT_NE(help.find("-h, --help"), std::string::npos) << help;
        EXPECT_TRUE(std::filesystem::is_empty(folder.Path())) << asked << " wrote into the folder";
    }

    // An unknown option is refused by name, pointing to the help.
    TestSupport::TempDir folder, outputs;
    int status = -1;
    const pid_t pid = Spawn(TESSOR_SURVEYGEN_PATH, {"--out", ".", "--bogus", "1"}, folder.Path(), outputs.Path());
    ASSERT_NE(pid, 0);
    ASSERT_TRUE(WaitExit(pid, status, std::chrono::seconds(30)));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 0);
    const std::string refusal = FileText(outputs / "stderr");
    EXPECT_NE(refusal.find("Unknown option --bogus"), std::string::npos) << refusal;
    EXPECT_NE(refusal.find("--help lists the options"), std::string::npos) << refusal;
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
}

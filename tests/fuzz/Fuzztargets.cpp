/*
 * Keeps fuzz targets in a name-keyed map that Register fills during static initialisation, and
 * runs one by name. During the call, message boxes go to a silent service that is swapped in for
 * the run and swapped out afterwards. WriteInput puts each input into a scratch folder that is
 * made once per process and deleted at exit, so targets that read files get a real path.
 */
#include "Fuzztargets.h"

#include <cerrno>
#include <cstdlib>
#include <map>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include "framework/app/Messageservice.h"

namespace FuzzTargets {

namespace {

// A function-local static is built on first use, so Register calls from other files' static
// initialisers never meet an unconstructed map.
std::map<std::string, Target>& Registry()
{
    static std::map<std::string, Target> targets;
    return targets;
}

// Every box answered with its default button, nothing shown; the texts kept when asked.
class SilentMessages : public App::MessageService {
public:
    explicit SilentMessages(std::vector<std::string>* boxes) : boxes_(boxes) {}
    int ShowMessage(App::MessageKind, const std::string& text, int buttons) override
    {
        if (boxes_)
            boxes_->push_back(text);
        return App::DefaultButtonResult(buttons);
    }
    void PushCursor(App::CursorKind) override {}
    void PopCursor() override {}

private:
    std::vector<std::string>* boxes_;
};

bool RunSilently(const std::string& name, std::string_view data, std::vector<std::string>* boxes)
{
    const auto found = Registry().find(name);
    if (found == Registry().end())
        return false;
    SilentMessages silent(boxes);
    // The earlier service is put back once the target returns, so later boxes go where they went
    // before.
    App::MessageService* previous = App::SetMessageService(&silent);
    found->second(data);
    App::SetMessageService(previous);
    return true;
}

// Never destroyed: the exit handler that removes it runs after static destructors.
const std::filesystem::path& ScratchFolder()
{
    // The lambda runs once. The process id in the name keeps parallel processes out of each
    // other's files.
    static const std::filesystem::path* folder = [] {
        auto* made = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                               ("tessor-fuzz-" + std::to_string(::getpid())));
        std::filesystem::create_directories(*made);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(ScratchFolder(), ec);
        });
        return made;
    }();
    return *folder;
}

}  // namespace

bool Register(const char* name, Target target)
{
    // A second registration under the same name replaces the first. The true result lets the macro
    // initialise a static bool.
    Registry()[name] = target;
    return true;
}

std::vector<std::string> Names()
{
    std::vector<std::string> names;
    for (const auto& [name, target] : Registry())
        names.push_back(name);
    return names;
}

bool Run(const std::string& name, std::string_view data)
{
    return RunSilently(name, data, nullptr);
}

bool Run(const std::string& name, std::string_view data, std::vector<std::string>& boxes)
{
    return RunSilently(name, data, &boxes);
}

std::filesystem::path WriteInput(std::string_view data, const std::string& name)
{
    // Unbuffered: a stream's buffer would cost each pass an allocation the size of a page.
    const std::filesystem::path path = ScratchFolder() / name;
    // O_TRUNC makes a shorter input replace a longer one whole, with no tail left from the
    // previous run.
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (file >= 0) {
        for (std::size_t done = 0; done < data.size();) {
            const ssize_t n = ::write(file, data.data() + done, data.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            // A write that makes no progress, or fails for any reason other than an interrupt,
            // ends the loop and leaves the file short.
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        ::close(file);
    }
    return path;
}

}  // namespace FuzzTargets

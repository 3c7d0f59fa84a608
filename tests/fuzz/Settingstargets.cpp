// Targets of the settings and project files, the project lock file and zip members.
#include "Fuzztargets.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "framework/app/Inisettings.h"
#include "framework/app/Istreamsource.h"
#include "framework/app/Projectlock.h"
#include "framework/utils/Exception.h"
#include "model/Tessorprojectmanager.h"

TESSOR_FUZZ_TARGET(ini)
{
    const std::filesystem::path path = FuzzTargets::WriteInput(data, "settings.ini");
    App::IniSettings ini(path.string(), true, 100);
    for (const std::string& section : ini.ReadSections()) {
        for (const std::string& key : ini.ReadSection(section)) {
            ini.ReadString(section, key, "", true);
            ini.ReadInteger(section, key, 0);
            ini.ReadDouble(section, key, 0.0);
            ini.ReadStringList(section, key);
            ini.ReadIntegerList(section, key);
        }
    }
}

TESSOR_FUZZ_TARGET(project_file)
{
    tessor_parms_struct parms;
    double version = 0.0;
    const std::string path = FuzzTargets::WriteInput(data, "project.fbp").string();
    LoadProjectFile(path, version, parms);
    std::string problem;
    ReadWholeProjectFile(path, version, parms, problem);
}

TESSOR_FUZZ_TARGET(zip_member)
{
    const std::filesystem::path path = FuzzTargets::WriteInput(data, "archive.zip");
    for (const std::string& spec : {path.string() + " > data.txt", path.string()}) {
        try {
            std::unique_ptr<App::IStreamSource> source = App::CreateStreamSource(spec);
            if (!source || !source->IsOpen())
                continue;
            std::string line;
            for (int lines = 0; !source->IsEof() && lines < 100000; ++lines)
                source->ReadLine(line);
        } catch (const App::Exception&) {
            // A corrupt or truncated member is reported by raising: what the readers expect.
        }
    }
}

// The lock file beside a project, as another instance (or anything else) left it: a
// second instance that is refused reads the holder's name from it.
TESSOR_FUZZ_TARGET(project_lock)
{
    const std::filesystem::path lockFile = FuzzTargets::WriteInput(data, "project.fbp.lock");
    const int held = ::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC);
    if (held < 0)
        return;
    // Held through a descriptor of its own, as the other instance holds it.
    if (::flock(held, LOCK_EX | LOCK_NB) == 0) {
        std::string project = lockFile.string();
        project.resize(project.size() - std::string(".lock").size());
        App::ProjectLock lock;
        if (!lock.Acquire(project))
            (void)lock.RefusalMessage();
    }
    ::close(held);
}

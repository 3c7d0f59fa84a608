#include "import/Importdriver.h"

#include <set>
#include <string>

#include "database/Dbmanager.h"
#include "import/Fbfiles.h"
#include "import/Inputfiles.h"
#include "import/Observationimport.h"
#include "import/Receiverimport.h"
#include "import/Sourceimport.h"

namespace {

// The window stays busy for the whole import, whichever way it ends.
class BusyScope {
public:
    explicit BusyScope(ImportHost& host) : host_(host) { host_.SetImportBusy(true); }
    ~BusyScope() { host_.SetImportBusy(false); }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    ImportHost& host_;
};

std::vector<file_attributes_struct> Qualifying(ImportContext& context, std::int32_t type, bool force)
{
    std::vector<file_attributes_struct> files;
    for (const file_attributes_struct* file : QualifyingFiles(context.State.UsedFileList, type, force))
        files.push_back(*file);
    return files;
}

// A file read successfully is stored with its size and time, so it is not read again.
// False when that could not be recorded (the files are then read again next time).
bool StoreFilesRead(ImportContext& context, std::vector<file_attributes_struct>& files,
                    std::vector<std::string>& warnings)
{
    if (files.empty())
        return true;
    DBManager manager(context.Parms);
    bool ok = manager.IsOpen();
    if (ok) {
        DBManager::ScopedTransaction transaction(manager);
        for (file_attributes_struct& file : files) {
            file.status = FileStatusUnchanged;
            if (!manager.WriteFileAttribute(file))
                ok = false;
        }
        ok = ok && transaction.Commit();
    }
    if (!ok) {
        warnings.emplace_back("The input files read could not be recorded in the project database " +
                              manager.GetPath() + ":");
        warnings.insert(warnings.end(), manager.Errors.begin(), manager.Errors.end());
        return false;
    }
    for (const file_attributes_struct& file : files)
        for (file_attributes_struct& used : context.State.UsedFileList)
            if (used.path == file.path && used.type == file.type)
                used.status = FileStatusUnchanged;
    return true;
}

// The matching changes what the observation step stored: the new transponders are stored again.
bool StoreMatchedTransponders(ImportContext& context, const std::set<TransponderKey>& before,
                              std::vector<std::string>& warnings)
{
    bool any = false;
    for (const receiver_struct& r : context.State.Transponders)
        any = any || !before.count(MakeTransponderKey(r));
    if (!any)
        return true;
    DBManager manager(context.Parms);
    bool ok = manager.IsOpen();
    if (ok) {
        DBManager::ScopedTransaction transaction(manager);
        for (receiver_struct& r : context.State.Transponders)
            if (!before.count(MakeTransponderKey(r)) && !manager.WriteReceiver(r, false, false))
                ok = false;
        ok = ok && transaction.Commit();
    }
    if (!ok) {
        warnings.emplace_back("The matched transponders could not be stored in the project database " +
                              manager.GetPath() + ":");
        warnings.insert(warnings.end(), manager.Errors.begin(), manager.Errors.end());
    }
    return ok;
}

}  // namespace

bool LoadInputFiles(ImportContext& context, bool report, bool force, const TransponderMatcher& match)
{
    ImportState& state = context.State;
    BusyScope busy(context.Host);
    state.FileErrors.clear();
    bool result = true;
    std::vector<std::string> warnings;

    std::set<TransponderKey> before;
    for (const receiver_struct& r : state.Transponders)
        before.insert(MakeTransponderKey(r));

    // A database write that failed fails the import; a file that could not be read does not,
    // unless it is a receiver file: without its receivers the run would match nothing.
    std::vector<file_attributes_struct> sourceFiles = Qualifying(context, SourceFileType, force);
    bool sourcesStored = true;
    if (ReadSourceFiles(context, false, force, warnings, &sourcesStored)) {
        if (!StoreFilesRead(context, sourceFiles, warnings))
            result = false;
    } else if (!sourcesStored) {
        result = false;
    }

    std::vector<file_attributes_struct> receiverFiles = Qualifying(context, ReceiverFileType, force);
    bool receiverFileFailed = false;
    const bool receiversRead = ReadReceiverFiles(context, false, force, warnings, &receiverFileFailed);
    if (receiverFileFailed)
        result = false;
    else if (receiversRead && !StoreFilesRead(context, receiverFiles, warnings))
        result = false;

    if (!ReadDataFiles(context, report, force, warnings))
        result = false;

    if (match) {
        match(state.Preplot, state.Transponders, state.PreplotLines, state.TransponderLines, receiversRead,
              [&before](const receiver_struct& r) { return !before.count(MakeTransponderKey(r)); });
        if (!StoreMatchedTransponders(context, before, warnings))
            result = false;
    }

    if (!warnings.empty())
        context.Host.ShowLogWindow("Warnings", warnings);
    return result;
}

/*
 * Counts what the project database holds of data files, asks the person before a read with no
 * listed data file removes it, and afterwards reports what went. CheckDataFilesBeforeRead runs
 * before the read; when given `asked`, it fills it with the counts the question named. After the
 * read, TellDataFileRemoval counts again and DataFileRemovalText subtracts the new counts from
 * those. A run without windows is refused with a message instead of being asked.
 */
#include "import/Datafileremoval.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <vector>

#include "database/Dbmanager.h"
#include "framework/app/Messageservice.h"
#include "framework/db/Sqlitewrapper.h"
#include "framework/utils/Stringutils.h"

namespace {

constexpr const char* NoDataFilesText = "No data files selected";
constexpr const char* NothingChangedText = "Nothing was read, stored or removed.";

// The singular is used only for exactly 1, so zero takes the plural: Counted(0, "transponder",
// "transponders") gives "0 transponders".
std::string Counted(std::int64_t n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// "the observations of 3 data files read before, and with them 20 transponders, 18 results
// and 5 observations rejected by hand"
std::string WhatGoes(const data_file_removal_struct& removal)
{
    // Transponders are always named, even at 0; results and rejections only when above zero. With
    // 20, 18 and 5 the list reads "20 transponders, 18 adjustment results and 5 observations
    // rejected by hand"; with 20, 0 and 0 it is just "20 transponders".
    std::vector<std::string> parts{Counted(removal.transponders, "transponder", "transponders")};
    if (removal.results > 0)
        parts.push_back(Counted(removal.results, "adjustment result", "adjustment results"));
    if (removal.rejections > 0)
        parts.push_back(Counted(removal.rejections, "observation rejected by hand", "observations rejected by hand"));
    std::string list = parts.front();
    for (std::size_t i = 1; i < parts.size(); ++i)
        list += (i + 1 == parts.size() ? " and " : ", ") + parts[i];
    return "the observations of " + Counted(removal.dataFiles, "data file", "data files") +
           " read before, and with them " + list;
}

}  // namespace

bool CountDataFileRemoval(const tessor_parms_struct& parms, data_file_removal_struct& removal, std::string& error)
{
    // Cleared first, so a missing database leaves zero counts, Any() is false and the check
    // answers NothingToRemove.
    removal = {};
    // Opening a database that is not there would make one.
    std::error_code missing;
    // With the error_code overload, exists returns false instead of throwing, so a path that
    // cannot be checked is handled like an absent database.
    if (!std::filesystem::exists(DBManager::DatabasePath(parms), missing))
        return true;
    DBManager manager(parms);
    if (manager.HasErrors() || !manager.IsOpen()) {
        // A manager that failed without any recorded error still gives the person a reason.
        error = manager.Errors.empty() ? std::string("it cannot be opened") : Utils::JoinLines(manager.Errors);
        return false;
    }
    try {
        DB::SQLite& connection = *manager.GetDatabase()->GetConnection();
        removal.dataFiles = connection.ExecuteScalar("select count(*) from file where type = ?", {DataFileType});
        removal.transponders = connection.ExecuteScalar("select count(*) from receiver");
        // Only receivers whose status is other than NotComputed count as results, whether solved
        // or failed.
        removal.results = connection.ExecuteScalar("select count(*) from receiver where status <> ?",
                                                   {static_cast<int>(ReceiverStatus::NotComputed)});
        removal.rejections = connection.ExecuteScalar("select count(*) from fb where status = ?",
                                                      {static_cast<int>(ObservationStatus::Reject)});
        removal.observations = connection.ExecuteScalar("select count(*) from fb");
    } catch (const std::exception& e) {
        error = e.what();
        // Counts taken before the failing query are dropped, so a false return never carries a
        // partial count.
        removal = {};
        return false;
    }
    return true;
}

std::string RemoveEveryDataFileQuestion(const data_file_removal_struct& removal)
{
    return std::string(NoDataFilesText) +
           "\n\nThe data page lists no file. Read so, the project loses " + WhatGoes(removal) +
           ".\n\nRemove them? No keeps the project as it is: nothing is read, stored or removed.";
}

DataFilesCheck CheckDataFilesBeforeRead(const ImportContext& context, data_file_removal_struct* asked)
{
    if (!context.Pages.XDstList.empty())
        return DataFilesCheck::Listed;
    data_file_removal_struct ownRemoval;
    // The caller's struct, when given, receives the counts, so the later report compares against
    // exactly what the question named.
    data_file_removal_struct& removal = asked ? *asked : ownRemoval;
    std::string error;
    const std::string path = DBManager::DatabasePath(context.Parms);
    if (!CountDataFileRemoval(context.Parms, removal, error)) {
        App::ShowErrorMessage(std::string(NoDataFilesText) + "\n\nThe project database " + path +
                                  " could not be read to tell what a read without data files would remove:\n" + error +
                                  "\n\n" + NothingChangedText,
                              App::MB_OK);
        return DataFilesCheck::Refused;
    }
    // With nothing of data files in the database, the read goes on without a question.
    if (!removal.Any())
        return DataFilesCheck::NothingToRemove;
    // With no one to confirm, the removal is refused rather than assumed.
    if (context.Unattended) {
        App::ShowErrorMessage(std::string(NoDataFilesText) + "\n\nThe project lists no data file: read so, the project database " +
                                  path + " would lose " + WhatGoes(removal) +
                                  ". That removal is made only when a person confirms it in the window. " +
                                  NothingChangedText,
                              App::MB_OK);
        return DataFilesCheck::Refused;
    }
    // Escape, Enter and the close box answer as No.
    if (App::ShowQuestionMessage(RemoveEveryDataFileQuestion(removal), App::MB_YESNO | App::MB_DEFBUTTON2) !=
        App::IDYES)
        return DataFilesCheck::Refused;
    return DataFilesCheck::RemovalConfirmed;
}

std::string DataFileRemovalText(const data_file_removal_struct& asked, const data_file_removal_struct& now)
{
    data_file_removal_struct gone;
    // Each difference is clamped at zero: if the read left more than was asked about, e.g. 3 files
    // asked and 5 now, the report says 0 rather than a negative count.
    gone.dataFiles = std::max<std::int64_t>(0, asked.dataFiles - now.dataFiles);
    gone.transponders = std::max<std::int64_t>(0, asked.transponders - now.transponders);
    gone.results = std::max<std::int64_t>(0, asked.results - now.results);
    gone.rejections = std::max<std::int64_t>(0, asked.rejections - now.rejections);
    gone.observations = std::max<std::int64_t>(0, asked.observations - now.observations);
    std::string text = "Removed from the project database: " + WhatGoes(gone) + " (" +
                       Counted(gone.observations, "observation", "observations") + " in all).";
    // Any() looks only at data files and transponders, so remaining observations are checked
    // separately before the report says nothing is left.
    if (now.Any() || now.observations > 0)
        text += "\n\nIt still holds " + Counted(now.dataFiles, "data file", "data files") + " as read, " +
                Counted(now.transponders, "transponder", "transponders") + " and " +
                Counted(now.observations, "observation", "observations") + ".";
    else
        text += "\n\nThe project now holds no transponder and no observation.";
    return text;
}

void TellDataFileRemoval(const ImportContext& context, DataFilesCheck check, const data_file_removal_struct& asked)
{
    // Only a read that followed a confirmed removal is reported.
    if (check != DataFilesCheck::RemovalConfirmed)
        return;
    data_file_removal_struct now;
    std::string error;
    // If the recount fails, only the error is shown, with no report of what was removed.
    if (!CountDataFileRemoval(context.Parms, now, error)) {
        App::ShowErrorMessage("The project database " + DBManager::DatabasePath(context.Parms) +
                                  " could not be read to tell what the removal of every data file's observations "
                                  "removed:\n" + error,
                              App::MB_OK);
        return;
    }
    App::ShowInformationMessage(DataFileRemovalText(asked, now), App::MB_OK);
}

/*
 * Helpers that the import context and its callers use: a progress callback that also stops once
 * the window is closing, loading and saving remembered SPS revisions through the optional
 * settings, the file pages built from the project parameters, and the choice of files to read.
 * SettleSpsRevision tries three things in order: detection from the file, then a revision
 * remembered under the file's canonical name, then asking the host. It may add to the map it is
 * given, which is only kept across runs once the caller passes it to SaveRevisions.
 */
#include "import/Importcontext.h"

#include <filesystem>

#include "framework/utils/Pathutils.h"
#include "model/Spsutils.h"
#include "model/Tessorprojectmanager.h"

ReadProgress ImportContext::Progress() const
{
    ImportHost* host = &Host;
    // The lambda keeps a pointer to Host, so the host must outlive the returned callback; a
    // closing window stops the read even when ReportProgress answers to go on.
    return [host](std::int64_t done, std::int64_t total) { return host->ReportProgress(done, total) && !host->IsClosing(); };
}

// Without settings the map is empty, so every file whose revision is not detected is asked about.
SpsRevisionMap ImportContext::LoadRevisions() const { return Settings ? Settings->GetFormatList() : SpsRevisionMap{}; }

void ImportContext::SaveRevisions(const SpsRevisionMap& revisions) const
{
    if (Settings)
        Settings->SetFormatList(revisions);
}

std::string ImportContext::WorkingFolder() const { return ProjectWorkingFolder(ProjectPath); }

import_pages_struct PagesOf(const tessor_parms_struct& p)
{
    import_pages_struct pages;
    pages.SFolder = p.Src_Folder;
    pages.SDstList = p.Src_Files;
    pages.SFormatSPS = !p.P1_Source;
    pages.SLineParse = p.Sline_Parse;
    pages.SLineCol = p.Sline_Col;
    pages.SLineLen = p.Sline_Len;
    pages.RFolder = p.Rx_Folder;
    pages.RDstList = p.Rx_Files;
    pages.RLineParse = p.Rline_Parse;
    pages.RLineCol = p.Rline_Col;
    pages.RLineLen = p.Rline_Len;
    pages.XFolder = p.Fb_Folder;
    for (std::size_t k = 0; k < p.Fb_Files.size(); ++k)
        pages.XDstList.push_back({p.Fb_Files[k], k < p.Fb_Indexes.size() ? p.Fb_Indexes[k] + 1 : 0});
    // Source_Matching 0 gives Time only, 1 gives ID only, and any other value gives both, so
    // SourceMatchingMode returns the same 0, 1 or 2.
    pages.SourceMatchingTime = p.Source_Matching != 1;
    pages.SourceMatchingID = p.Source_Matching != 0;
    pages.TransponderMatchingOption = p.Transponder_Matching;
    return pages;
}

int SourceMatchingMode(const import_pages_struct& pages)
{
    if (pages.SourceMatchingTime && pages.SourceMatchingID)
        return 2;
    // With neither box checked this also returns 0, the same as Time only.
    return pages.SourceMatchingID ? 1 : 0;
}

bool IsQualifyingFile(const file_attributes_struct& file, std::int32_t type, bool force)
{
    return file.type == type && (force || file.status == FileStatusChanged || file.status == FileStatusNew);
}

std::vector<file_attributes_struct*> QualifyingFiles(std::vector<file_attributes_struct>& files, std::int32_t type,
                                                    bool force)
{
    std::vector<file_attributes_struct*> result;
    for (file_attributes_struct& file : files)
        if (IsQualifyingFile(file, type, force))
            result.push_back(&file);
    return result;
}

std::string RememberedRevisionName(const std::string& path, const std::string& workingFolder)
{
    return Utils::CanonicalPath(ResolveProjectPath(workingFolder, path));
}

bool FindRememberedRevision(const SpsRevisionMap& remembered, const std::string& name, std::int32_t& revision)
{
    if (const auto known = remembered.find(name); known != remembered.end()) {
        revision = known->second;
        return true;
    }
    // The exact lookup failed, so each absolute entry is canonicalised, which costs a file system
    // call per entry; relative entries are skipped.
    for (const auto& [entry, value] : remembered) {
        if (!std::filesystem::path(entry).is_absolute() || Utils::CanonicalPath(entry) != name)
            continue;
        revision = value;
        return true;
    }
    return false;
}

std::int32_t SettleSpsRevision(file_attributes_struct& file, SpsRevisionMap& remembered, ImportHost& host,
                               const std::string& workingFolder)
{
    if (file.file_format == SpsRevisionUnknown) {
        // Only the returned revision is used; the values the detector writes here are thrown away.
        std::int32_t h023 = 0;
        std::int32_t pointIndex = 0;
        char recordLetter = ' ';
        file.file_format = DetectSpsRevisionOfStream(file.path, h023, pointIndex, recordLetter);
    }
    if (file.file_format == SpsRevisionUnknown) {
        const std::string name = RememberedRevisionName(file.path, workingFolder);
        std::int32_t known = SpsRevisionUnknown;
        if (FindRememberedRevision(remembered, name, known)) {
            file.file_format = known;
        } else {
            // A host with nobody to ask answers neither: the file stays unsettled, and
            // nothing is remembered for it.
            const std::int32_t answer = host.AskSpsFormatRevision(name);
            // Any other answer leaves the file at SpsRevisionUnknown, and the caller sees that as
            // the return value.
            if (answer == SpsRevision1 || answer == SpsRevision2) {
                remembered[name] = answer;
                file.file_format = answer;
            }
        }
    }
    return file.file_format;
}

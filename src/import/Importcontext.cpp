#include "import/Importcontext.h"

#include "model/Spsutils.h"

ReadProgress ImportContext::Progress() const
{
    ImportHost* host = &Host;
    return [host](std::int64_t done, std::int64_t total) { return host->ReportProgress(done, total) && !host->IsClosing(); };
}

SpsRevisionMap ImportContext::LoadRevisions() const { return Settings ? Settings->GetFormatList() : SpsRevisionMap{}; }

void ImportContext::SaveRevisions(const SpsRevisionMap& revisions) const
{
    if (Settings)
        Settings->SetFormatList(revisions);
}

bool IsQualifyingFile(const file_attributes_struct& file, std::int32_t type, bool force)
{
    return file.type == type && (force || file.status == 1 || file.status == 2);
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

StatusTextKeeper::StatusTextKeeper(ImportHost& host, const std::string& text) : host_(host), kept_(host.GetStatusText())
{
    host_.SetStatusText(text);
}

StatusTextKeeper::~StatusTextKeeper() { host_.SetStatusText(kept_); }

std::int32_t SettleSpsRevision(file_attributes_struct& file, SpsRevisionMap& remembered, ImportHost& host)
{
    if (file.file_format == SpsRevisionUnknown) {
        std::int32_t h023 = 0;
        std::int32_t pointIndex = 0;
        char recordLetter = ' ';
        file.file_format = DetectSpsRevisionOfStream(file.path, h023, pointIndex, recordLetter);
    }
    if (file.file_format == SpsRevisionUnknown) {
        const auto known = remembered.find(file.path);
        if (known != remembered.end()) {
            file.file_format = known->second;
        } else {
            // The dialog offers the two revisions only: anything but 1.0 is 2.1.
            const std::int32_t answer = host.AskSpsFormatRevision(file.path) == SpsRevision1 ? SpsRevision1 : SpsRevision2;
            remembered[file.path] = answer;
            file.file_format = answer;
        }
    }
    return file.file_format;
}

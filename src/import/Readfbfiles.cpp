#include "import/Readfbfiles.h"

#include <algorithm>

#include "framework/utils/Pathutils.h"
#include "framework/utils/Stringutils.h"
#include "import/Inputfiles.h"
#include "import/Multiobsfile.h"
#include "import/Singleobsfile.h"

namespace {

// The list's progress in its files' bytes as the list recorded them, each file counting one
// more for what follows its read (storing it), so that the whole is done only once the
// last file is stored. A file read before is compared with what it stored as it is read,
// within its own share. A file's reader shows its own share; nothing goes backwards.
class ListProgress {
public:
    explicit ListProgress(fb_read_context_struct& context) : context_(context)
    {
        for (const file_attributes_struct& file : context.files)
            total_ += Weight(file) + 1;
        Show(0);
    }
    ListProgress(const ListProgress&) = delete;
    ListProgress& operator=(const ListProgress&) = delete;
    // The reader's hook refers to this object: it goes with it.
    ~ListProgress() { context_.fileProgress = nullptr; }

    void BeginFile(const file_attributes_struct& file)
    {
        context_.fileProgress = Share(base_, Weight(file));
    }


    void EndFile(const file_attributes_struct& file)
    {
        context_.fileProgress = nullptr;
        base_ += Weight(file) + 1;
        Show(base_);
    }

private:
    static std::int64_t Weight(const file_attributes_struct& file) { return std::max<std::int64_t>(file.size, 0); }

    // Shows done of total as that part of weight from start.
    ProgressShown Share(std::int64_t start, std::int64_t weight)
    {
        return [this, start, weight](std::int64_t done, std::int64_t total) {
            if (total > 0)
                Show(start + static_cast<std::int64_t>(static_cast<double>(weight) *
                                                       static_cast<double>(std::clamp<std::int64_t>(done, 0, total)) /
                                                       static_cast<double>(total)));
        };
    }

    void Show(std::int64_t done)
    {
        done = std::min(done, total_);
        if (!context_.progress || done <= shown_)
            return;
        shown_ = done;
        context_.progress(done, total_);
    }

    fb_read_context_struct& context_;
    std::int64_t total_ = 0;
    std::int64_t base_ = 0;   // the files before the one read
    std::int64_t shown_ = -1;
};

}  // namespace

bool ReadFbFiles(fb_read_context_struct& context)
{
    bool result = true;
    const std::vector<fbformat_struct>& formats = context.project.Fb_Formats;
    ListProgress progress(context);
    for (std::size_t i = 0; i < context.files.size(); ++i) {
        if (context.cancelled || context.StopRequested()) break;
        const file_attributes_struct file = context.files[i];  // a copy: the readers may grow lists
        const int formatIndex = file.fb_format_idx;
        bool ok = false;
        context.fileIncomplete = false;
        context.fileDigest = 0;
        const std::size_t errorsBefore = context.parms.file_errors.size();
        const long long skippedBefore = context.parms.records_skipped;
        progress.BeginFile(file);
        if (context.prepareFile && file.status != FileStatusNew)
            context.prepareFile(file);
        if (formatIndex < 0 || formatIndex >= static_cast<int>(formats.size())) {
            const std::string name = Utils::GetFileNameOf(file.path);
            context.parms.messages.push_back(
                formatIndex < 0 ? name + ": no data format is set; the file was not read"
                                : name + ": data format " + std::to_string(formatIndex + 1) +
                                      " does not exist; the file was not read");
        } else {
            const fbformat_struct& format = formats[static_cast<std::size_t>(formatIndex)];
            if (format.Fileformat == 0 || format.Fileformat == 6)
                ok = ReadSingleObservationFile(context, file, format);
            else
                ok = ReadMultiObservationFile(context, file, format);
        }
        if (!ok) result = false;
        if (result) context.files[i].status = FileStatusUnchanged;
        context.files[i].content_digest = ok && !context.fileIncomplete ? context.fileDigest : 0;
        // What this read found wrong stays with the file's row until the file changes.
        const std::vector<std::string>& errors = context.parms.file_errors;
        context.files[i].skipped = static_cast<std::int32_t>(context.parms.records_skipped - skippedBefore);
        context.files[i].read_errors =
            Utils::JoinLines(std::vector<std::string>(errors.begin() + static_cast<std::ptrdiff_t>(errorsBefore), errors.end()));
        if (context.fileRead) context.fileRead(i, ok && !context.fileIncomplete);
        progress.EndFile(file);
    }
    return result;
}

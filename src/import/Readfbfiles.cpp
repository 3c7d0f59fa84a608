#include "import/Readfbfiles.h"

#include "framework/utils/Pathutils.h"
#include "import/Inputfiles.h"
#include "import/Multiobsfile.h"
#include "import/Singleobsfile.h"

bool ReadFbFiles(fb_read_context_struct& context)
{
    bool result = true;
    const std::vector<fbformat_struct>& formats = context.project.Fb_Formats;
    for (std::size_t i = 0; i < context.files.size(); ++i) {
        if (context.cancelled || context.StopRequested()) break;
        const file_attributes_struct file = context.files[i];  // a copy: the readers may grow lists
        const int formatIndex = file.fb_format_idx;
        bool ok = false;
        context.fileIncomplete = false;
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
        if (context.fileRead) context.fileRead(i, ok && !context.fileIncomplete);
    }
    return result;
}

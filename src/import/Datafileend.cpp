/*
 * Decides what becomes of a data file's read once it ends, and words the messages for a file whose
 * read is not stored. AppliesWhatItGave says whether the read may be applied.
 * AppendUnstoredFileMessages adds what was partly stored, what stayed after a failed removal, or
 * that the read was cut. StatusToReadAgain sets a status that sends the file back to the next
 * import.
 */
#include "import/Datafileend.h"

#include "import/Importcontext.h"
#include "framework/utils/Stringutils.h"

bool AppliesWhatItGave(const data_file_read_end_struct& end, std::vector<std::string>& messages)
{
    // A read that did not end whole is refused here without a message.
    if (!end.whole)
        return false;
    if (end.gaveObservations)
        return true;
    const std::string kind = end.kind;
    messages.push_back(end.name + ": no " + kind + " was read from it, so nothing of it was stored" +
                       (end.status == FileStatusNew ? std::string("")
                                                    : "; the project keeps the " + kind + "s it gave before") +
                       ", and the next import reads it again");
    return false;
}

void AppendUnstoredFileMessages(const data_file_read_end_struct& end, bool applied, std::size_t pointsApplied,
                                std::size_t pointsLeft, std::vector<std::string>& messages)
{
    if (applied && pointsApplied > 0)
        messages.push_back(end.name + ": stopped part way through storing what changed: " +
                           std::to_string(pointsApplied) + " receiver points took their new observations, " +
                           std::to_string(pointsLeft) + " keep their earlier ones; the next import reads the file again");
    // A read stopped on request does not count as cut.
    const bool cut = end.cutShort && !end.stopRequested;
    // A removal that failed leaves rows stored: the message says what stays.
    if (end.removalFailed && (end.rowsLeft != 0 || end.receiversLeft != 0)) {
        const std::string left =
            end.rowsLeft < 0 ? std::string("some of what its read stored stays stored, which could not be counted")
                             : Utils::FormatCount(static_cast<std::int32_t>(end.rowsLeft), "observation row",
                                                  "observation rows") +
                                   " of it and " +
                                   Utils::FormatCount(static_cast<std::int32_t>(end.receiversLeft),
                                                      "receiver new to the project", "receivers new to the project") +
                                   " stay stored";
        messages.push_back(end.name + (cut ? ": not read to its end, and" : ":") +
                           " removing what its read stored failed: " + left +
                           "; the project lists the file as not read, and the next import reads it again");
        return;
    }
    // After the reader's own lines, which say where and why it stopped.
    if (cut)
        messages.push_back(end.name +
                           ": not read to its end, so none of it was stored; the project keeps what it held of the "
                           "file, and the next import reads it again");
}

std::int32_t StatusToReadAgain(std::int32_t status)
{
    // Only an unchanged status is turned to changed; every other status passes through as it is.
    return status == FileStatusUnchanged ? FileStatusChanged : status;
}

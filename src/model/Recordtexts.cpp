/*
 * Turns receiver and observation codes, fail-reason flags, labels, rejection rates and day-times
 * into display text. Fail reasons come from one fixed table of long and short names indexed by
 * reason number, and the joined forms walk the receiver's flag set through that table. Status
 * lookups fall back to a fixed text for codes they do not list. ReceiverLabel is the only function
 * here that changes its argument: it stores the label it returns.
 */
#include "model/Recordtexts.h"

#include <array>

#include "framework/utils/Datetimeutils.h"
#include "framework/utils/Stringutils.h"

namespace {

// Long and short name of one fail reason; the position in reasonTexts is the reason number.
struct ReasonTexts {
    const char* longText;
    const char* shortText;
};

constexpr std::array<ReasonTexts, 9> reasonTexts{{
    {"Error", "err"},
    {"Insufficient Obs", "insuf obs"},
    {"Convergence", "Conv"},
    {"Delta Pos", "delta pos"},
    {"SMA", "sma"},
    {"External Rel", "ext rel"},
    {"Unit Var", "unit var"},
    {"Geometry", "geometry"},
    {"DoF", "DoF"},
}};

// Walks reason numbers upward, so the text comes out in ascending order. With flags 1 and 3 the
// short form is "insuf obs, delta pos", and with excluded {1} it is just "delta pos". No remaining
// flag gives an empty string, and a null excluded skips nothing.
std::string JoinReasons(const receiver_struct& receiver, bool shortText,
                        const std::vector<std::int32_t>* excluded)
{
    std::string result;
    for (int reason = 0; reason < FailReasonSet::Count; ++reason) {
        if (!receiver.failflags.Contains(reason))
            continue;
        if (excluded && IndexOfValue(*excluded, reason) >= 0)
            continue;
        if (!result.empty())
            result += ", ";
        result += shortText ? FailReasonShortText(reason) : FailReasonText(reason);
    }
    return result;
}

}  // namespace

char ReceiverIndexChar(std::int32_t index)
{
    if (index < 0 || index >= ReceiverIndexCharCount)
        return '?';
    return ReceiverIndexChars[index];
}

std::int32_t ReceiverIndexOfChar(char c)
{
    for (int i = 0; i < ReceiverIndexCharCount; ++i)
        if (ReceiverIndexChars[i] == c)
            return i;
    return -1;
}

std::string FailReasonText(std::int32_t reason)
{
    // A number outside the table reads "Unknown" instead of indexing past the array.
    if (reason < 0 || reason >= static_cast<std::int32_t>(reasonTexts.size()))
        return "Unknown";
    return reasonTexts[reason].longText;
}

std::string FailReasonShortText(std::int32_t reason)
{
    if (reason < 0 || reason >= static_cast<std::int32_t>(reasonTexts.size()))
        return "unknown";
    return reasonTexts[reason].shortText;
}

std::string FailReasonsText(const receiver_struct& receiver, bool shortText)
{
    return JoinReasons(receiver, shortText, nullptr);
}

std::string FailReasonsTextExcept(const receiver_struct& receiver, bool shortText,
                                  const std::vector<std::int32_t>& excluded)
{
    return JoinReasons(receiver, shortText, &excluded);
}

std::string ReceiverStatusText(ReceiverStatus code)
{
    switch (code) {
    case ReceiverStatus::NotComputed: return "Not Computed";
    case ReceiverStatus::Failed: return "Failed";
    case ReceiverStatus::Solved: return "Solved";
    case ReceiverStatus::NotInterpolated: return "Not Interpolated";
    case ReceiverStatus::Interpolated: return "Interpolated";
    default: return "Unknown";
    }
}

std::string ObservationStatusText(ObservationStatus code)
{
    switch (code) {
    case ObservationStatus::NotUsed: return "Not Used";
    case ObservationStatus::IndexGated: return "Index Gated";
    case ObservationStatus::Reject: return "Reject";
    case ObservationStatus::Good: return "Good";
    case ObservationStatus::AutoRej: return "Auto-rej";
    case ObservationStatus::AutoWt: return "Auto-wt";
    // Default reads as empty, unlike an unlisted code, which reads "Unknown".
    case ObservationStatus::Default: return "";
    default: return "Unknown";
    }
}

std::string RmdStatusText(RmdStatus code)
{
    switch (code) {
    case RmdStatus::Ok: return "Ok";
    case RmdStatus::Incomplete: return "Incomplete";
    case RmdStatus::Fail: return "Fail";
    case RmdStatus::Winsize: return "Winsize";
    // Any code not listed here shows as an empty text.
    default: return "";
    }
}

std::string ReceiverLabel(receiver_struct& receiver, const std::string& label)
{
    // The label is written back in both cases, so later readers of receiver.label see what was
    // returned.
    receiver.label = label.empty() ? StandardReceiverLabel(receiver) : label;
    return receiver.label;
}

std::string StandardReceiverLabel(const receiver_struct& receiver)
{
    // Line and point take two decimals and the index none: linenum 1207, num 3001 and sps_index 1
    // give "R1207.00-3001.00-1".
    return "R" + Utils::FormatFixedDot(receiver.linenum, 2) + "-" + Utils::FormatFixedDot(receiver.num, 2) + "-" +
           std::to_string(receiver.sps_index);
}

double ReceiverRejectionPercent(const receiver_struct& receiver)
{
    // A receiver with no input observations counts as fully rejected; otherwise, for example, 5
    // rejected of 40 gives 12.5.
    if (receiver.obs_input < 1)
        return 100.0;
    return static_cast<double>(receiver.obs_rejected) / receiver.obs_input * 100.0;
}

std::string ReceiverDayTimeText(const receiver_struct& receiver)
{
    int hours = 0, minutes = 0, seconds = 0;
    bool dayCarry = false;
    // dayCarry is set when the time rounds up to a whole day, so the day is raised instead of
    // showing 24:00:00.
    Utils::SecondsToHmsCarry(receiver.time, hours, minutes, seconds, dayCarry);
    return Utils::FormatText("%3d%02d%02d%02d", receiver.day + (dayCarry ? 1 : 0), hours, minutes,
                             seconds);
}

std::string ObservationDayTimeText(const FB_struct& fb)
{
    // Day and time are merged into one count of seconds, which FormatDayTime splits again itself.
    return Utils::FormatDayTime(fb.day * 86400.0 + fb.time);
}

#pragma once
// The texts every list, log, report and message shows for the codes and numbers of
// receivers and observations.
#include <cstdint>
#include <string>
#include <vector>

#include "model/Tessordefinitions.h"

// Index i (0 to 35) of a receiver point is shown as the character at position i.
inline constexpr const char* ReceiverIndexChars = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
inline constexpr int ReceiverIndexCharCount = 36;

// The character of a point index; '?' for an index that has none.
char ReceiverIndexChar(std::int32_t index);
// The index of a character of ReceiverIndexChars (exact case); -1 for any other character.
std::int32_t ReceiverIndexOfChar(char c);

std::string FailReasonText(std::int32_t reason);
std::string FailReasonShortText(std::int32_t reason);
// The texts of the reasons set, in ascending order, joined with ", ".
std::string FailReasonsText(const receiver_struct& receiver, bool shortText);
std::string FailReasonsTextExcept(const receiver_struct& receiver, bool shortText,
                                  const std::vector<std::int32_t>& excluded);

std::string ReceiverStatusText(ReceiverStatus code);
std::string ObservationStatusText(ObservationStatus code);
std::string RmdStatusText(RmdStatus code);

// Stores and returns the given label, or "R<line>-<point>-<index>" when it is empty.
std::string ReceiverLabel(receiver_struct& receiver, const std::string& label);
// "R<line>-<point>-<index>" without touching the receiver: for messages, titles and
// file names, which must not replace a label the receiver already has.
std::string StandardReceiverLabel(const receiver_struct& receiver);

// obs_rejected / obs_input x 100; 100 when nothing was put in.
double ReceiverRejectionPercent(const receiver_struct& receiver);

// Day (three characters, blank-padded) and hhmmss of the receiver's day and time; a time
// that rounds up to 24:00:00 counts on the next day.
std::string ReceiverDayTimeText(const receiver_struct& receiver);
// " ddd-hh:mm:ss" of the observation's day and time.
std::string ObservationDayTimeText(const FB_struct& fb);

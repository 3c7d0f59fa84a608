#pragma once
// Searches over sorted record vectors, the sort orders that they rely on, line indexes of
// receiver vectors and the fixed-width line readers of the SPS and P1/90 readers.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <span>
#include <vector>

#include "model/Tessordefinitions.h"

// Line readers over a C stream. The buffer holds at least 81 characters. A CR before a line
// feed is dropped as it is read, so CR LF files read exactly like LF files.
// Reads at most 80 characters up to and including a line feed; a lone line feed (the end of
// a line of exactly 80 characters) is skipped and the next line read. True for 80
// characters, a line feed, or the end of the stream; a read that yields nothing at the end
// leaves the buffer empty.
bool ReadFixedLine(std::FILE* stream, char* buffer);
// The same reading; always true.
bool ReadTextLine(std::FILE* stream, char* buffer);

// Binary searches for exact matches; the vector must be sorted by the search key.
// Sorted by day, time.
std::int32_t FindSourceByTime(const std::vector<source_struct>& sources, const source_struct& key);
// Sorted by linenum, num.
std::int32_t FindSourceByLinePoint(const std::vector<source_struct>& sources,
                                   const source_struct& key);
// Sorted by linenum, num; any sps_index order among equal points.
std::int32_t FindSourceByLinePointIndex(const std::vector<source_struct>& sources,
                                        const source_struct& key);
// Sorted by day, time, linenum, num, sps_index.
std::int32_t FindSourceByTimeAndPoint(const std::vector<source_struct>& sources,
                                      const source_struct& key);

// Orders the sources for the searches above.
bool SourceTimeLess(const source_struct& a, const source_struct& b);
bool SourceLinePointLess(const source_struct& a, const source_struct& b);
bool SourceLinePointIndexLess(const source_struct& a, const source_struct& b);
bool SourceTimeAndPointLess(const source_struct& a, const source_struct& b);

// Receivers sorted by SortReceivers.
std::int32_t FindReceiverByLinePointIndex(const std::vector<receiver_struct>& receivers,
                                          const receiver_struct& key);
std::int32_t FindReceiverByIndex(std::int32_t index, const std::vector<receiver_struct>& receivers);
std::int32_t RenumberReceivers(std::vector<receiver_struct>& receivers);
std::vector<std::int32_t> ReceiversAtSamePoint(std::int32_t position,
                                               const std::vector<receiver_struct>& receivers);

std::int32_t IndexOfReal(const std::vector<double>& values, double value);
bool AddUniqueValue(std::vector<double>& values, double value);
std::vector<double> ListReceiverLines(const std::vector<receiver_struct>& receivers);
void BuildLineIndex(const std::vector<receiver_struct>& receivers, std::vector<line_struct>& lines);

// The year end, in one place: a day early in the year, of a receiver whose latest day is
// maxDay late in the year before, moved on by the year's length so that it sorts after that
// day. The time sort, the seconds between two observations, a re-read's comparisons and a
// change of the year all take it from here.
std::int32_t DayAfterYearWrap(std::int32_t day, std::int32_t maxDay, std::int32_t yearLength);
// The day of the year a day moved on past the year's end names.
std::int32_t DayOfYear(std::int32_t day, std::int32_t yearLength);
// A receiver's observation days as the time sort gives them in a year of yearLength days:
// its own position observations (time 0, no day of their own) dated from the others.
void DateObservationDays(std::vector<FB_struct>& observations, std::int32_t yearLength);
// A day that is one observation's, found by that day and time: the day of a receiver's result,
// taken from its first observation that has one.
struct ObservedDay {
    std::int32_t* day = nullptr;
    double time = 0.0;
};
// The days given in a year of `from` days, given again as a year of `to` days gives them: the
// observations' days, the receiver's own days taken from them (`days`; 0 or less is none), and
// days that are an observation's (`observed`), which take the day that observation takes.
void RedateObservationDays(std::vector<FB_struct>& observations, std::int32_t from, std::int32_t to,
                           std::span<std::int32_t* const> days = {}, std::span<const ObservedDay> observed = {});
// Orders a receiver's observations by time across a year end, keeping the first two (the
// position observations) in place. Rows of the same time follow their files' order
// (`fileOrder` gives the file ids in it, asked only when two times are alike; files it
// leaves out come after by id), then the order they were stored in.
void SortObservationsByTime(std::vector<FB_struct>& observations, std::int32_t year,
                            const std::function<std::vector<std::int32_t>()>& fileOrder = {});
bool ReceiverLess(const receiver_struct& a, const receiver_struct& b);
void SortReceivers(std::vector<receiver_struct>& receivers);
bool CompareFilesByTypeAndPath(const file_attributes_struct& a, const file_attributes_struct& b);

// Puts an easting and a northing observation of the a-priori position in front of the
// observations of each receiver that does not begin with one.
void AddPositionObservations(std::vector<receiver_struct>& receivers);
void AddPositionObservations(receiver_struct& receiver);
void RenumberAllObservations(std::vector<receiver_struct>& receivers);

// The window whose observation at lo_max_fb_idx is nearest in time (either way) to
// observation `position`; ties keep the earlier window, windows whose position lies outside
// the observations are passed over; -1 when there is none. `year` as for SecondsBetween.
std::int32_t NearestRmdWindow(const std::vector<FB_struct>& observations, std::int32_t position,
                              const std::vector<RMD_data_struct>& windows, std::int32_t year = 0);

/*
 * Helpers over the record vectors: exact-match binary searches and the comparators whose order
 * they need, linear lookups, a per-line index of sorted receivers, and the day arithmetic behind a
 * receiver's time sort across a year end. Each search assumes the vector was sorted by its
 * matching comparator, e.g. SortReceivers before FindReceiverByLinePointIndex or BuildLineIndex.
 * DayAfterYearWrap moves a day past the year end and DayOfYear moves it back. DateObservationDays,
 * RedateObservationDays and SortObservationsByTime build on that pair and keep the position rows
 * that AddPositionObservations inserts at the front. Both line readers share one locked
 * 80-character read.
 */
#include "model/Recordsearch.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <tuple>

#include "framework/utils/Datetimeutils.h"

namespace {

// Records are read in chunks of this length; when a chunk fills, buffer[80] receives the
// terminator.
constexpr int FixedLineLength = 80;

// One line of at most 80 characters, a CR before LF dropped. The caller holds the stream lock.
void ReadUpTo80(std::FILE* stream, char* buffer)
{
    // Stops after 80 characters without consuming what follows, so the line feed of an
    // 80-character line is left for the next read.
    int n = 0;
    while (n < FixedLineLength) {
        int c = getc_unlocked(stream);
        if (c == EOF)
            break;
        // A CR followed by LF is stored as a single LF. A CR followed by anything else is kept as
        // a CR, and the peeked character is pushed back (nothing is pushed at the end of the
        // stream).
        if (c == '\r') {
            int next = getc_unlocked(stream);
            if (next == '\n')
                c = '\n';
            else if (next != EOF)
                std::ungetc(next, stream);
        }
        buffer[n++] = static_cast<char>(c);
        if (c == '\n')
            break;
    }
    // The buffer is always terminated; hitting the end on the first character leaves it empty.
    buffer[n] = '\0';
}

bool ReadLine80(std::FILE* stream, char* buffer)
{
    // One lock per line rather than one per character: the files run to millions of lines.
    ::flockfile(stream);
    ReadUpTo80(stream, buffer);
    // A buffer holding only a line feed is the leftover of an 80-character line, so one more line
    // is read. If that read is also a lone line feed, it stays as the result.
    if (buffer[0] == '\n')
        ReadUpTo80(stream, buffer);
    // The read is complete when a full 80 characters came back, when the second read was a blank
    // line, or when the stream reached its end; e.g. 80 characters give strlen 80 and true.
    const bool complete = std::strlen(buffer) == FixedLineLength || buffer[0] == '\n' || std::feof(stream);
    ::funlockfile(stream);
    return complete;
}

template <class T, class Less>
std::int32_t LowerBoundPosition(const std::vector<T>& items, const T& key, Less less)
{
    // This is the position of the first element not less than key, or size when every element is
    // less; callers then test that position for an exact match.
    auto it = std::lower_bound(items.begin(), items.end(), key, less);
    return static_cast<std::int32_t>(it - items.begin());
}

}  // namespace

bool ReadFixedLine(std::FILE* stream, char* buffer) { return ReadLine80(stream, buffer); }

bool ReadTextLine(std::FILE* stream, char* buffer)
{
    // The flag from ReadLine80 is discarded, so this reader never reports a partial line.
    ReadLine80(stream, buffer);
    return true;
}

bool SourceTimeLess(const source_struct& a, const source_struct& b)
{
    // std::tie compares members in order, so time only breaks ties between equal days.
    return std::tie(a.day, a.time) < std::tie(b.day, b.time);
}

bool SourceLinePointLess(const source_struct& a, const source_struct& b)
{
    return std::tie(a.linenum, a.num) < std::tie(b.linenum, b.num);
}

bool SourceLinePointIndexLess(const source_struct& a, const source_struct& b)
{
    return std::tie(a.linenum, a.num, a.sps_index) < std::tie(b.linenum, b.num, b.sps_index);
}

bool SourceTimeAndPointLess(const source_struct& a, const source_struct& b)
{
    return std::tie(a.day, a.time, a.linenum, a.num, a.sps_index) <
           std::tie(b.day, b.time, b.linenum, b.num, b.sps_index);
}

std::int32_t FindSourceByTime(const std::vector<source_struct>& sources, const source_struct& key)
{
    // A shot or record without a time of day matches nothing by time.
    if (!Utils::HasTimeOfDay(key.time))
        return -1;
    // lower_bound lands on the first source at or after the key's day and time; only exact
    // equality of both counts as a hit, and time is compared as a stored double.
    std::int32_t i = LowerBoundPosition(sources, key, SourceTimeLess);
    if (i < static_cast<std::int32_t>(sources.size()) && sources[i].day == key.day &&
        sources[i].time == key.time)
        return i;
    return -1;
}

std::int32_t FindSourceByLinePoint(const std::vector<source_struct>& sources,
                                   const source_struct& key)
{
    std::int32_t i = LowerBoundPosition(sources, key, SourceLinePointLess);
    if (i < static_cast<std::int32_t>(sources.size()) && sources[i].linenum == key.linenum &&
        sources[i].num == key.num)
        return i;
    return -1;
}

std::int32_t FindSourceByLinePointIndex(const std::vector<source_struct>& sources,
                                        const source_struct& key)
{
    // This starts at the lowest source of that line and point, because lower_bound returns the
    // start of the run, then scans the run for sps_index. Order within the run therefore does not
    // matter, and the cost grows with the run's length.
    std::int32_t i = FindSourceByLinePoint(sources, key);
    if (i < 0)
        return -1;
    for (auto n = static_cast<std::int32_t>(sources.size());
         i < n && sources[i].linenum == key.linenum && sources[i].num == key.num; ++i)
        if (sources[i].sps_index == key.sps_index)
            return i;
    return -1;
}

std::int32_t FindSourceByTimeAndPoint(const std::vector<source_struct>& sources,
                                      const source_struct& key)
{
    if (!Utils::HasTimeOfDay(key.time))
        return -1;
    std::int32_t i = LowerBoundPosition(sources, key, SourceTimeAndPointLess);
    // lower_bound already guarantees !(source < key), so adding !(key < source) makes the two
    // equal on all five members.
    if (i < static_cast<std::int32_t>(sources.size()) && !SourceTimeAndPointLess(key, sources[i]))
        return i;
    return -1;
}

bool ReceiverLess(const receiver_struct& a, const receiver_struct& b)
{
    return std::tie(a.linenum, a.num, a.sps_index) < std::tie(b.linenum, b.num, b.sps_index);
}

std::int32_t FindReceiverByLinePointIndex(const std::vector<receiver_struct>& receivers,
                                          const receiver_struct& key)
{
    std::int32_t i = LowerBoundPosition(receivers, key, ReceiverLess);
    // The same equality test as for sources, over the ReceiverLess order.
    if (i < static_cast<std::int32_t>(receivers.size()) && !ReceiverLess(key, receivers[i]))
        return i;
    return -1;
}

std::int32_t FindReceiverByIndex(std::int32_t index, const std::vector<receiver_struct>& receivers)
{
    // Linear, because idx is not the sort key; after RenumberReceivers idx equals the position, so
    // idx 5 is found at 5.
    for (std::size_t i = 0; i < receivers.size(); ++i)
        if (receivers[i].idx == index)
            return static_cast<std::int32_t>(i);
    return -1;
}

std::int32_t RenumberReceivers(std::vector<receiver_struct>& receivers)
{
    // Returns the count, which is one past the highest idx given.
    for (std::size_t i = 0; i < receivers.size(); ++i)
        receivers[i].idx = static_cast<std::int32_t>(i);
    return static_cast<std::int32_t>(receivers.size());
}

std::vector<std::int32_t> ReceiversAtSamePoint(std::int32_t position,
                                               const std::vector<receiver_struct>& receivers)
{
    std::vector<std::int32_t> result;
    // An out-of-range position gives an empty list; otherwise each receiver that
    // IsSameReceiverPoint matches with the given one is listed in vector order.
    if (position < 0 || position >= static_cast<std::int32_t>(receivers.size()))
        return result;
    const receiver_struct& given = receivers[position];
    for (std::size_t i = 0; i < receivers.size(); ++i)
        if (IsSameReceiverPoint(given, receivers[i]))
            result.push_back(static_cast<std::int32_t>(i));
    return result;
}

std::int32_t IndexOfReal(const std::vector<double>& values, double value)
{
    // Uses exact double equality, so 10.0 and 10.000001 are different values.
    auto it = std::find(values.begin(), values.end(), value);
    return it == values.end() ? -1 : static_cast<std::int32_t>(it - values.begin());
}

bool AddUniqueValue(std::vector<double>& values, double value)
{
    // Each insert is a linear check; the list keeps first-seen order and is not sorted.
    if (IndexOfReal(values, value) >= 0)
        return false;
    values.push_back(value);
    return true;
}

std::vector<double> ListReceiverLines(const std::vector<receiver_struct>& receivers)
{
    std::vector<double> lines;
    for (const receiver_struct& r : receivers)
        AddUniqueValue(lines, r.linenum);
    return lines;
}

void BuildLineIndex(const std::vector<receiver_struct>& receivers, std::vector<line_struct>& lines)
{
    lines.clear();
    double previous = -1.0;
    for (std::size_t i = 0; i < receivers.size(); ++i) {
        if (receivers[i].linenum == previous)
            continue;
        if (!lines.empty())
            lines.back().last = static_cast<std::int32_t>(i) - 1;
        lines.emplace_back(receivers[i].linenum, static_cast<std::int32_t>(i), 0);
        previous = receivers[i].linenum;
    }
    if (!lines.empty())
        lines.back().last = static_cast<std::int32_t>(receivers.size()) - 1;
}

std::int32_t DayAfterYearWrap(std::int32_t day, std::int32_t maxDay, std::int32_t yearLength)
{
    // A day counts as the next year's when it lies more than yearLength - 30 days before maxDay.
    // With yearLength 365 and maxDay 364, day 2 gives 362 > 335 and becomes 367, while day 340
    // gives 24 and stays 340.
    return maxDay - day > yearLength - 30 ? day + yearLength : day;
}

std::int32_t DayOfYear(std::int32_t day, std::int32_t yearLength)
{
    // Undoes that shift, so 367 in a 365-day year gives 2. A yearLength of 0 leaves every day
    // unchanged, which LatestDay's default relies on.
    return yearLength > 0 && day > yearLength ? day - yearLength : day;
}

namespace {

// The receiver's own position observations (at time 0) hold no day of their own: dated
// from its other observations, whatever year's length they were stored with.
bool UndatedPosition(const FB_struct& fb)
{
    // Day 365 or 366 is accepted as well as 0 because the wrap turns a position's day 0 into the
    // year's length when the latest day lies near the year end.
    return IsPositionObservation(fb) && fb.time == 0.0 && (fb.day == 0 || fb.day == 365 || fb.day == 366);
}

std::int32_t LatestDay(const std::vector<FB_struct>& observations, std::int32_t yearLength = 0)
{
    // Days are unwrapped before taking the maximum, and undated positions are left out so they
    // cannot set it. No dated rows gives 0.
    std::int32_t maxDay = 0;
    for (const FB_struct& fb : observations)
        if (!UndatedPosition(fb))
            maxDay = std::max(maxDay, DayOfYear(fb.day, yearLength));
    return maxDay;
}

}  // namespace

void DateObservationDays(std::vector<FB_struct>& observations, std::int32_t yearLength)
{
    // Stored days may hold an earlier sort's wrap: the wrap is that of the rows held now, gone
    // where the rows of the year before went. As everywhere, a day past the year's length is
    // the next year's (a year of 365 days reads day 366 as the next year's first).
    const std::int32_t maxDay = LatestDay(observations, yearLength);
    // Undated positions restart from day 0 before wrapping: with yearLength 366 and maxDay 350, 0
    // becomes 366, while with maxDay 100 it stays 0.
    for (FB_struct& fb : observations)
        fb.day = DayAfterYearWrap(UndatedPosition(fb) ? 0 : DayOfYear(fb.day, yearLength), maxDay, yearLength);
}

void RedateObservationDays(std::vector<FB_struct>& observations, std::int32_t from, std::int32_t to,
                           std::span<std::int32_t* const> days, std::span<const ObservedDay> observed)
{
    // The observation each observed day is, found before the days change: its own position
    // (leading in the time sort) before another of the same day and time.
    std::vector<std::size_t> sources(observed.size(), observations.size());
    // Matches use the stored day and time, before any day changes. A later undated position
    // replaces an earlier match, so a position row wins over another row of the same day and time.
    // An observed day of 0 or less is never searched and stays unmatched.
    for (std::size_t d = 0; d < observed.size(); ++d)
        for (std::size_t k = 0; k < observations.size() && *observed[d].day > 0; ++k) {
            const FB_struct& fb = observations[k];
            if (fb.day != *observed[d].day || fb.time != observed[d].time)
                continue;
            if (sources[d] == observations.size() || UndatedPosition(fb))
                sources[d] = k;
        }
    // Every day is unwrapped by the old length first, and maxDay is then taken from these values
    // with no further unwrapping.
    for (FB_struct& fb : observations)
        fb.day = DayOfYear(fb.day, from);
    const std::int32_t maxDay = LatestDay(observations);
    DateObservationDays(observations, to);
    // A receiver day of 0 or less means none and is kept; any other day is unwrapped by from and
    // rewrapped against that maxDay with the new length.
    for (std::int32_t* day : days)
        if (*day > 0)
            *day = DayAfterYearWrap(DayOfYear(*day, from), maxDay, to);
    for (std::size_t d = 0; d < observed.size(); ++d) {
        std::int32_t& day = *observed[d].day;
        // A matched observed day copies its observation's new day, so the two stay equal;
        // unmatched days are rewrapped like the receiver's own days.
        if (sources[d] < observations.size())
            day = observations[sources[d]].day;
        else if (day > 0)
            day = DayAfterYearWrap(DayOfYear(day, from), maxDay, to);
    }
}

void SortObservationsByTime(std::vector<FB_struct>& observations, std::int32_t year,
                            const std::function<std::vector<std::int32_t>()>& fileOrder)
{
    if (observations.empty())
        return;
    // The position observations lead where the receiver has them; an index split off another
    // has none, and its rows are sorted from the first.
    // A re-read that gives an index rows of its own may store them after its other rows:
    // they lead all the same, as a fresh read stores them.
    const auto lead = observations.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(2, observations.size()));
    // stable_partition moves every undated position to the front in its stored order, but only
    // runs when one sits past the first two places.
    if (std::any_of(lead, observations.end(), UndatedPosition))
        std::stable_partition(observations.begin(), observations.end(), UndatedPosition);
    std::size_t first = 0;
    // first counts the leading position rows, at most two; the time sort starts after them.
    while (first < 2 && first < observations.size() && UndatedPosition(observations[first]))
        ++first;
    // Year 0 (never set) counts as a leap year.
    DateObservationDays(observations, Utils::DaysInYear(year));

    const auto earlier = [](const FB_struct& a, const FB_struct& b) {
        return std::tie(a.day, a.time) < std::tie(b.day, b.time);
    };
    // Rows come back mostly in time order already; only then is there nothing to sort.
    const auto tiedOrLater = [&](const FB_struct& a, const FB_struct& b) { return !earlier(a, b); };
    const auto rows = observations.begin() + static_cast<std::ptrdiff_t>(first);
    if (std::adjacent_find(rows, observations.end(), tiedOrLater) != observations.end()) {
        // std::sort is not stable, so tied rows get a fixed order from the pass below rather than
        // keeping their stored order.
        std::sort(rows, observations.end(), earlier);
        // Rows of the same time (copies in two files, a record repeated) take one order
        // however their ids were given: a re-read gives new rows ids after the old ones,
        // a fresh read in file order, and the windows and rejections follow this order.
        std::map<std::int32_t, std::size_t> rank;
        bool ranked = false;
        const auto before = [&](const FB_struct& a, const FB_struct& b) {
            const auto rankOf = [&](std::int32_t file) {
                const auto found = rank.find(file);
                // A listed file ranks by its place in fileOrder, and an unlisted one ranks after
                // all listed ones and then by file id; with order {7, 3}, file 3 gets (1,0) and
                // file 9 gets (2,9). Within one file the id decides.
                return found == rank.end() ? std::make_pair(rank.size(), file) : std::make_pair(found->second, 0);
            };
            return std::make_pair(rankOf(a.file_id), a.id) < std::make_pair(rankOf(b.file_id), b.id);
        };
        for (auto tie = rows; tie != observations.end();) {
            // end is the first row later than the run's first row, so [tie, end) holds all rows of
            // one day and time.
            const auto end = std::find_if(tie, observations.end(), [&](const FB_struct& x) { return earlier(*tie, x); });
            if (end - tie > 1) {
                // fileOrder is called at most once per sort, and only once a run of two or more
                // rows is found. ranked is set even without a function so that this step is not
                // repeated.
                if (!ranked && fileOrder) {
                    const std::vector<std::int32_t> files = fileOrder();
                    for (std::size_t k = 0; k < files.size(); ++k)
                        rank.emplace(files[k], k);
                }
                ranked = true;
                std::sort(tie, end, before);
            }
            tie = end;
        }
    }
    // idx follows the new order from position 1 onward; the first row keeps its idx.
    for (std::size_t i = 1; i < observations.size(); ++i)
        observations[i].idx = static_cast<std::int32_t>(i);
    // Puts the easting ahead of the northing when they arrive the other way round, matching the
    // order AddPositionObservations inserts them in.
    if (observations.size() >= 2 && observations[0].type == 'N' && observations[1].type == 'E')
        std::swap(observations[0], observations[1]);
}

void SortReceivers(std::vector<receiver_struct>& receivers)
{
    // This is the order FindReceiverByLinePointIndex searches in and BuildLineIndex groups by.
    std::sort(receivers.begin(), receivers.end(), ReceiverLess);
}

bool CompareFilesByTypeAndPath(const file_attributes_struct& a, const file_attributes_struct& b)
{
    if (a.type != b.type)
        return a.type < b.type;
    // Paths compare with strcoll, so their order follows the current locale's LC_COLLATE rather
    // than raw bytes.
    return std::strcoll(a.path.c_str(), b.path.c_str()) < 0;
}

void AddPositionObservations(receiver_struct& r)
{
    // Only the first observation's type is checked; a receiver already beginning with an easting
    // is left alone.
    if (!r.fbs.empty() && r.fbs.front().type == 'E')
        return;
    FB_struct base;
    // Borrows the file id of the first observation, or uses 0 when there is none.
    base.file_id = r.fbs.empty() ? 0 : r.fbs.front().file_id;
    base.Tline = r.linenum;
    base.Tnum = r.num;
    base.Tindex = r.sps_index;
    base.observed = 0.0;
    base.status = ObservationStatus::NotUsed;
    base.day = 0;
    base.time = 0.0;
    base.I = r.compute.E0;
    base.J = r.compute.N0;
    base.has_position = true;
    SetReceiverLineText(base, r.linenum);
    SetReceiverPointText(base, r.num);

    FB_struct northing = base;
    northing.type = 'N';
    northing.s_id_name = "N";
    BuildObservationName(northing);

    FB_struct easting = base;
    easting.type = 'E';
    easting.s_id_name = "E";
    BuildObservationName(easting);
    // The easting is inserted first, so the two rows lead as E then N.
    r.fbs.insert(r.fbs.begin(), {std::move(easting), std::move(northing)});
}

void AddPositionObservations(std::vector<receiver_struct>& receivers)
{
    for (receiver_struct& r : receivers)
        AddPositionObservations(r);
}

void RenumberAllObservations(std::vector<receiver_struct>& receivers)
{
    for (receiver_struct& r : receivers)
        RenumberObservations(r);
}

std::int32_t NearestRmdWindow(const std::vector<FB_struct>& observations, std::int32_t position,
                              const std::vector<RMD_data_struct>& windows, std::int32_t year)
{
    // An out-of-range position gives -1 before any window is examined.
    if (position < 0 || position >= static_cast<std::int32_t>(observations.size()))
        return -1;
    const ObservationTime from = ObservationTimeOf(observations[position]);
    std::int32_t best = -1;
    double bestDistance = 0.0;
    for (std::size_t w = 0; w < windows.size(); ++w) {
        std::int32_t at = windows[w].lo_max_fb_idx;
        // A window whose lo_max_fb_idx does not name a valid observation is skipped.
        if (at < 0 || at >= static_cast<std::int32_t>(observations.size()))
            continue;
        double distance = std::fabs(SecondsBetween(from, ObservationTimeOf(observations[at]), year));
        // The distance is in absolute seconds, so before and after count alike; strict less-than
        // keeps the first of equally near windows.
        if (best < 0 || distance < bestDistance) {
            best = static_cast<std::int32_t>(w);
            bestDistance = distance;
        }
    }
    return best;
}

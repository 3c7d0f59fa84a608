/*
 * Turns the yyyymmdd build day into the day number the About box shows, answering 0 when the year
 * is before 1900 or the day does not fit its month.
 */
#include "framework/app/Aboutinfo.h"

#include "framework/utils/Datetimeutils.h"

namespace App {

std::int32_t BuildDateFromDay(std::int32_t yyyymmdd)
{
    const int year = yyyymmdd / 10000;
    const int month = yyyymmdd / 100 % 100;
    const int day = yyyymmdd % 100;
    if (year < 1900 || day < 1 || day > Utils::DaysInMonth(year, month))
        return 0;
    return static_cast<std::int32_t>(Utils::EncodeDate(year, month, day));
}

std::int32_t ProgramBuildDate()
{
    return BuildDateFromDay(ProgramBuildDay());
}

}  // namespace App

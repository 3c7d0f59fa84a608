/*
 * Method bodies for two shared records: a window placement's test against the screen, and the
 * widening of one statistics range by another.
 */
#include "framework/utils/Definitions.h"

bool win_parms_struct::FitsScreen(int screenWidth, int screenHeight, bool checkSize) const
{
    if (Top < 0 || Top >= screenHeight || Left < 0 || Left >= screenWidth)
        return false;
    // A side of 10 or less fails; 11 by 11 passes.
    if (checkSize && (Height <= 10 || Width <= 10))
        return false;
    return true;
}

void SeriesStatValues::MergeMinMax(const SeriesStatValues& other)
{
    if (maximum < other.maximum)
        maximum = other.maximum;
    if (other.minimum < minimum)
        minimum = other.minimum;
}

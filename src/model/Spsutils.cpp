#include "model/Spsutils.h"

#include "framework/utils/Stringutils.h"

std::string FormatFixedWidth10(double value)
{
    const int decimals = value >= 1e8 ? 0 : value >= 1e7 ? 1 : 2;
    std::string text = Utils::FormatFixedDot(value, decimals);
    if (text.size() < 10)
        text.insert(0, 10 - text.size(), ' ');
    else if (text.size() > 10)
        text.resize(10);
    return text;
}

#pragma once
// What the About box shows of a product: its title, the day it was built and where its
// maker is reached.
#include <cstdint>
#include <string>

#include "framework/utils/Definitions.h"

namespace App {

struct AboutInfo {
    std::string Title;
    // Days since 30 December 1899; below 1 there is no build date to show.
    std::int32_t BuildDate = 0;
    // The maker's site (the links show its host) and technical-support address.
    std::string SiteAddress = MakerWebAddress;
    std::string SupportAddress = MakerSupportAddress;
};

// The day this program was built, as a day number.
std::int32_t ProgramBuildDate();
// The day of the build as yyyymmdd; the build writes it afresh each day it runs.
std::int32_t ProgramBuildDay();
// A day number from a yyyymmdd number; 0 for anything that is no date.
std::int32_t BuildDateFromDay(std::int32_t yyyymmdd);

}  // namespace App

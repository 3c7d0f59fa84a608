/*
 * Merges the collected errors and warnings into one list, errors ahead of warnings, reserving the
 * combined size once.
 */
#include "framework/app/Moduleerrorhandler.h"

namespace App {

std::vector<std::string> ModuleErrorHandler::GetAllMessages() const
{
    std::vector<std::string> all;
    all.reserve(Errors.size() + Warnings.size());
    all.insert(all.end(), Errors.begin(), Errors.end());
    all.insert(all.end(), Warnings.begin(), Warnings.end());
    return all;
}

}  // namespace App

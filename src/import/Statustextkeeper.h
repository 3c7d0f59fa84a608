#pragma once
#include <string>

#include "import/Importhost.h"

// Puts the status text back on every way out of a pass.
class StatusTextKeeper {
public:
    StatusTextKeeper(ImportHost& host, const std::string& text);
    ~StatusTextKeeper();
    StatusTextKeeper(const StatusTextKeeper&) = delete;
    StatusTextKeeper& operator=(const StatusTextKeeper&) = delete;

private:
    ImportHost& host_;
    std::string kept_;
};

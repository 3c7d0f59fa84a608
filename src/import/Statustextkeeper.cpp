/*
 * Shows a status text for one scope and restores the host's earlier one afterwards.
 */
#include "import/Statustextkeeper.h"

StatusTextKeeper::StatusTextKeeper(ImportHost& host, const std::string& text) : host_(host), kept_(host.GetStatusText())
{
    host_.SetStatusText(text);
}

StatusTextKeeper::~StatusTextKeeper() { host_.SetStatusText(kept_); }

#pragma once
#include <cstdint>
#include <string>
#include <vector>

// What the import asks of the main window. Message boxes and cursors go through the
// message seam; this covers the rest.
class ImportHost {
public:
    virtual ~ImportHost() = default;

    // The status bar's text; setting it shows it at once.
    virtual std::string GetStatusText() = 0;
    virtual void SetStatusText(const std::string& text) = 0;
    // Asks which SPS revision a file is in: 1 for revision 1.0, 2 for revision 2.1; any
    // other answer leaves it unsettled (a host with nobody to ask).
    virtual std::int32_t AskSpsFormatRevision(const std::string& path) = 0;
    // Called now and then during long passes with how far they got; answering false
    // cancels the pass.
    virtual bool ReportProgress(std::int64_t done, std::int64_t total) = 0;
    // True once the main window is closing: every pass stops early.
    virtual bool IsClosing() = 0;
    // The transponder view: emptied, or its row count taken again from the list.
    virtual void ClearTransponderList() = 0;
    virtual void RefreshTransponderList() = 0;
    // While the import runs the window is busy: it refuses to close and its tool bar, File
    // menu and network map are disabled.
    virtual void SetImportBusy(bool busy) = 0;
    // Lines shown together in a text window with that caption, not modal: the warnings of
    // a whole import ("Warnings"), the messages of a database write ("Write Database").
    virtual void ShowLogWindow(const std::string& caption, const std::vector<std::string>& lines) = 0;
    // The transponder list was filled from the project database: the window shows the
    // first transponder's results (when there is one) and enables its time-series button.
    virtual void TranspondersLoaded() = 0;
};

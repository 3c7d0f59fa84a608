#pragma once

// What the pick plot window reports to the main window.
class PickPlotObserver {
public:
    virtual ~PickPlotObserver() = default;
    virtual void PickPlotClosed() = 0;
    virtual void SelectTransponder(int row) = 0;
};

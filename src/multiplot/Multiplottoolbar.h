/*
 * Holds pointers to the multiplot window's tool bar widgets: Create builds the bar under the given
 * parent and records its buttons, panels and the one spin box in public fields, so that the window
 * can connect their signals. Every field starts null, so reading or connecting one before Create
 * has run meets a null pointer.
 */
#pragma once
// The multiplot window's tool bar: its four button groups. It makes its widgets under the
// parent it is given; the window connects them.

class QFrame;
class QHBoxLayout;
class QSpinBox;
class QToolButton;
class QWidget;

class MultiplotToolBar {
public:
    // Makes the bar's four button groups; returns the bar.
    QFrame* Create(QWidget* parent);

    QFrame* ToolBox = nullptr;
    QFrame* UtilityPanel = nullptr;
    QToolButton* CloseBtn = nullptr;
    QToolButton* PrintBtn = nullptr;
    QFrame* Panel4 = nullptr;
    QToolButton* ZoomInBtn = nullptr;
    QToolButton* ZoomOutBtn = nullptr;
    QToolButton* ZoomOriginalBtn = nullptr;
    QToolButton* ZoomWindowBtn = nullptr;
    QToolButton* ZoomInYBtn = nullptr;
    QToolButton* ZoomOutYBtn = nullptr;
    QToolButton* ZoomInXBtn = nullptr;
    QToolButton* ZoomOutXBtn = nullptr;
    QToolButton* BitBtn1 = nullptr;
    QToolButton* BitBtn2 = nullptr;
    QToolButton* LeftBtn = nullptr;
    QToolButton* RightBtn = nullptr;
    QFrame* Panel3 = nullptr;
    QToolButton* UpBtn = nullptr;
    QToolButton* DownBtn = nullptr;
    QToolButton* PageUpBtn = nullptr;
    QToolButton* PageDownBtn = nullptr;
    QFrame* Panel1 = nullptr;
    QToolButton* Shot_TimeBtn = nullptr;
    QToolButton* DeltaBtn = nullptr;
    QToolButton* ROCBtn = nullptr;
    QToolButton* AccBtn = nullptr;
    QToolButton* PolyDeltaBtn = nullptr;
    QSpinBox* DPolyOrderUpDown = nullptr;
    QToolButton* DeltaABBtn = nullptr;
    QToolButton* OverlayBtn = nullptr;
    QToolButton* PlotPointsBtn = nullptr;
    QToolButton* NominalBtn = nullptr;
    QToolButton* ViewListBtn = nullptr;

private:
    // Each builder is handed the same horizontal layout; the groups appear on the bar in the order
    // the builders add to it.
    void BuildUtilityGroup(QHBoxLayout* toolLayout);
    void BuildZoomGroup(QHBoxLayout* toolLayout);
    void BuildPageGroup(QHBoxLayout* toolLayout);
    void BuildDisplayGroup(QHBoxLayout* toolLayout);
};

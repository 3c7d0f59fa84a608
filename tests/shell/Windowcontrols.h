#pragma once
// Reaching a window's controls by their names, as a person finds them by their captions.
#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <array>
#include <stdexcept>
#include <string>

// The control of the name under the window; a missing one fails the test that reaches for it.
template <typename T>
T* Child(const QObject& window, const char* name)
{
    T* found = window.findChild<T*>(QLatin1String(name));
    if (!found)
        throw std::logic_error(std::string("no control named ") + name);
    return found;
}

// The adjustment page's eight panel buttons and panels, in their order on the page.
inline std::array<QPushButton*, 8> ParmsButtons(const QObject& window)
{
    static const char* const names[8] = {"ComputeParmsBtn", "FBParmsBtn", "AcousticParmsBtn", "ConstrainedParmsBtn",
                                         "StatTestBtn",     "RejBtn",     "RMDBtn",           "GeneralBtn"};
    std::array<QPushButton*, 8> buttons{};
    for (std::size_t i = 0; i < buttons.size(); ++i)
        buttons[i] = Child<QPushButton>(window, names[i]);
    return buttons;
}

inline std::array<QWidget*, 8> ParmsPanels(const QObject& window)
{
    static const char* const names[8] = {"ComputeParmsPanel", "FBParmsPanel", "AcousticParmsPanel",
                                         "ConstrainedParmsPanel", "StatTestPanel", "RejPanel",
                                         "RMDPanel", "GeneralPanel"};
    std::array<QWidget*, 8> panels{};
    for (std::size_t i = 0; i < panels.size(); ++i)
        panels[i] = Child<QWidget>(window, names[i]);
    return panels;
}

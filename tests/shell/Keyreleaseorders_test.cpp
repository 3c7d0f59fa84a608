// Shortcuts that act when their key goes up take the modifiers held when it went down:
// however the keys are let go (the letter first, Ctrl first, both at once), Ctrl+letter
// acts, in every window that reads them on the release.
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QKeySequence>
#include <QListWidget>
#include <QTextEdit>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Windowcontrols.h"
#include "framework/gui/Finddialog.h"
#include "framework/gui/Keymodifiers.h"
#include "framework/gui/Listdialog.h"
#include "framework/gui/Logviewform.h"
#include "framework/gui/Logviewframe.h"
#include "plot/DataTableForm.h"
#include "plot/PlotListForm.h"
#include "shell/Fbmainform.h"
#include "shell/Linelist.h"

namespace {

// A window made for one case: the widget its keys go to, and whether the shortcut acted.
struct Opened {
    std::shared_ptr<QWidget> window;
    QWidget* target = nullptr;
    std::function<bool()> acted;
};

struct Handler {
    const char* name;
    int key;
    std::function<Opened(int key)> open;
};

// A window's list of three rows, with nothing selected: acted once every row is.
template <class List>
std::function<bool()> AllSelected(List* list)
{
    return [list] { return list->selectedItems().size() == 3; };
}

Opened DataTable(int)
{
    auto table = std::make_shared<TDataTable>(nullptr);
    table->setAttribute(Qt::WA_DeleteOnClose, false);
    const std::vector<std::vector<std::string>> cells{{"Point", "E"}, {"1001", "12.5"}, {"1002", "13.5"}};
    table->SetSize(2, 3);
    for (std::size_t r = 0; r < cells.size(); ++r)
        for (std::size_t c = 0; c < cells[r].size(); ++c)
            table->SetCell(static_cast<std::int32_t>(c), static_cast<std::int32_t>(r), cells[r][c]);
    table->Copy1->trigger();  // the whole table, as the clipboard holds it after a copy
    const QString copied = QApplication::clipboard()->text();
    QApplication::clipboard()->setText("nothing");
    return {table, table->Grid, [copied] { return QApplication::clipboard()->text() == copied; }};
}

Opened LogView(int)
{
    auto view = std::make_shared<TLogView>(nullptr);
    view->setAttribute(Qt::WA_DeleteOnClose, false);
    view->AddLine("alpha beta");
    TLogView* v = view.get();
    return {view, v->MainLog, [v] { return v->FindDialog != nullptr && v->FindDialog->isVisible(); }};
}

Opened LogFrame(int key)
{
    auto frame = std::make_shared<TLogViewFrame>(nullptr, nullptr, "", "Report");
    frame->Log->setPlainText("alpha beta");
    TLogViewFrame* f = frame.get();
    if (key == Qt::Key_F)
        return {frame, f->Log, [f] { return f->FindDialog != nullptr && f->FindDialog->isVisible(); }};
    return {frame, f->Log, [f, key] {
                const QTextCharFormat format = f->Log->currentCharFormat();
                return key == Qt::Key_B   ? format.fontWeight() >= QFont::Bold
                       : key == Qt::Key_I ? format.fontItalic()
                                          : format.fontUnderline();
            }};
}

Opened ListDialog(int)
{
    auto dialog = std::make_shared<TListDialog>(nullptr);
    dialog->ListBox->addItems({"one", "two", "three"});
    dialog->ListBox->setSelectionMode(QAbstractItemView::ExtendedSelection);
    return {dialog, dialog->ListBox, AllSelected(dialog->ListBox)};
}

Opened LineList(int)
{
    auto dialog = std::make_shared<TLineList>(nullptr);
    dialog->AddItems({"1001", "1002", "1003"});
    dialog->ListBox1->clearSelection();
    return {dialog, dialog->ListBox1, AllSelected(dialog->ListBox1)};
}

Opened PlotList(int)
{
    auto list = std::make_shared<TPlotListWindow>(nullptr, nullptr, "Select Plots");
    list->setAttribute(Qt::WA_DeleteOnClose, false);
    list->FillList({"R1 Easting", "R2 Easting", "R3 Easting"}, 0);
    list->SetMultiSelectMode();
    list->List->clearSelection();
    return {list, list->List, AllSelected(list->List)};
}

Opened FileList(int)
{
    auto window = std::make_shared<TFBMain>();
    auto* list = Child<QTreeWidget>(*window, "XSrcList");
    for (const char* name : {"a", "b", "c"})
        new QTreeWidgetItem(list, QStringList{QLatin1String(name)});
    TFBMain* w = window.get();
    return {std::shared_ptr<QWidget>(window, w), list, [w, list] {
                w->modified = false;
                return list->selectedItems().size() == 3;
            }};
}

const std::vector<Handler>& Handlers()
{
    static const std::vector<Handler> handlers{
        {"PlotTableCopy", Qt::Key_C, DataTable},
        {"PlotTableCopyInsert", Qt::Key_Insert, DataTable},
        {"LogViewFind", Qt::Key_F, LogView},
        {"ReportFind", Qt::Key_F, LogFrame},
        {"ReportBold", Qt::Key_B, LogFrame},
        {"ReportItalic", Qt::Key_I, LogFrame},
        {"ReportUnderline", Qt::Key_U, LogFrame},
        {"ListDialogSelectAll", Qt::Key_A, ListDialog},
        {"LineListSelectAll", Qt::Key_A, LineList},
        {"PlotListSelectAll", Qt::Key_A, PlotList},
        {"FileListSelectAll", Qt::Key_A, FileList},
    };
    return handlers;
}

// Each order of presses and releases: the letter's or Ctrl's, with the modifiers the event
// carries (a release carries only what is still held).
struct Step {
    QEvent::Type type;
    bool letter;
    Qt::KeyboardModifiers modifiers;
};

struct Order {
    const char* name;
    std::vector<Step> steps;
};

const std::vector<Order>& Orders()
{
    const auto P = QEvent::KeyPress;
    const auto R = QEvent::KeyRelease;
    static const std::vector<Order> orders{
        {"LetterFirst",
         {{P, false, Qt::ControlModifier}, {P, true, Qt::ControlModifier}, {R, true, Qt::ControlModifier},
          {R, false, Qt::NoModifier}}},
        {"CtrlFirst",
         {{P, false, Qt::ControlModifier}, {P, true, Qt::ControlModifier}, {R, false, Qt::NoModifier},
          {R, true, Qt::NoModifier}}},
        {"BothAtOnce",
         {{P, false, Qt::ControlModifier}, {P, true, Qt::ControlModifier}, {R, true, Qt::NoModifier},
          {R, false, Qt::NoModifier}}},
    };
    return orders;
}

using KeyCase = std::tuple<std::size_t, std::size_t>;  // handler, order

class KeyReleaseOrders : public ::testing::TestWithParam<KeyCase> {
protected:
    const Handler& Shortcut() const { return Handlers()[std::get<0>(GetParam())]; }
    const Order& KeyOrder() const { return Orders()[std::get<1>(GetParam())]; }
};

TEST_P(KeyReleaseOrders, CtrlAndTheKeyActHoweverTheyAreLetGo)
{
    const Opened opened = Shortcut().open(Shortcut().key);
    ASSERT_FALSE(opened.acted()) << "acted before the keys";
    for (const Step& step : KeyOrder().steps) {
        QKeyEvent event(step.type, step.letter ? Shortcut().key : Qt::Key_Control, step.modifiers);
        QApplication::sendEvent(opened.target, &event);
    }
    EXPECT_TRUE(opened.acted());
}

INSTANTIATE_TEST_SUITE_P(EveryHandler, KeyReleaseOrders,
                         ::testing::Combine(::testing::Range<std::size_t>(0, Handlers().size()),
                                            ::testing::Range<std::size_t>(0, Orders().size())),
                         [](const auto& info) {
                             return std::string(Handlers()[std::get<0>(info.param)].name) +
                                    Orders()[std::get<1>(info.param)].name;
                         });

// The letter pressed alone and let go while Ctrl is held is no shortcut; a key whose press
// was not seen (pressed in another widget) keeps the release's own modifiers; focus
// leaving forgets what was pressed.
TEST(KeyPressModifiers, GivesTheModifiersOfThePress)
{
    Gui::KeyPressModifiers keys;
    const auto send = [&keys](QEvent::Type type, int key, Qt::KeyboardModifiers modifiers, bool repeat = false) {
        const QKeyEvent event(type, key, modifiers, QString(), repeat);
        return keys.Of(&event);
    };
    send(QEvent::KeyPress, Qt::Key_C, Qt::NoModifier);
    EXPECT_EQ(send(QEvent::KeyRelease, Qt::Key_C, Qt::ControlModifier), Qt::NoModifier);
    EXPECT_EQ(send(QEvent::KeyRelease, Qt::Key_C, Qt::ControlModifier), Qt::ControlModifier);
    // A held key repeats its press after Ctrl was let go: the first press counts.
    send(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
    send(QEvent::KeyPress, Qt::Key_C, Qt::NoModifier, true);
    EXPECT_EQ(send(QEvent::KeyRelease, Qt::Key_C, Qt::NoModifier, true), Qt::ControlModifier);
    EXPECT_EQ(send(QEvent::KeyRelease, Qt::Key_C, Qt::NoModifier), Qt::ControlModifier);
    send(QEvent::KeyPress, Qt::Key_F, Qt::ControlModifier);
    const QFocusEvent focusOut(QEvent::FocusOut);
    EXPECT_EQ(keys.Of(&focusOut), Qt::NoModifier);
    EXPECT_EQ(send(QEvent::KeyRelease, Qt::Key_F, Qt::NoModifier), Qt::NoModifier);
}

}  // namespace

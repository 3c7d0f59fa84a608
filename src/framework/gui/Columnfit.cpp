/*
 * Sizes the columns of tree and table views to their contents, right-aligns chosen number columns
 * and estimates the width a window's title needs. FitColumnsWhenFilled attaches a ColumnFitter as
 * the view's child, which listens to the model's row, reset and layout signals and schedules one
 * fit for the next turn of the event loop whenever the model goes from empty to filled. The fitter
 * holds the view and model through QPointer, so either may be destroyed first. A view of any other
 * kind has no column header, and then each function does nothing.
 */
#include "framework/gui/Columnfit.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPointer>
#include <QTableView>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <utility>

namespace Gui {

namespace {

// Only a tree's header or a table's horizontal header is used; other views give null.
QHeaderView* ColumnHeader(QAbstractItemView& view)
{
    if (auto* tree = qobject_cast<QTreeView*>(&view))
        return tree->header();
    if (auto* table = qobject_cast<QTableView*>(&view))
        return table->horizontalHeader();
    return nullptr;
}

// Watches one view's model; lives as the view's child.
class ColumnFitter final : public QObject {
public:
    // The model is taken once, here; a model set on the view later is not watched.
    ColumnFitter(QAbstractItemView& view, KeepsWidth keeps)
        : QObject(&view), view_(&view), model_(view.model()), keeps_(std::move(keeps))
    {
        QAbstractItemModel* model = view.model();
        if (model == nullptr)
            return;
        const auto check = [this] { Check(); };
        connect(model, &QAbstractItemModel::rowsInserted, this, check);
        connect(model, &QAbstractItemModel::rowsRemoved, this, check);
        connect(model, &QAbstractItemModel::modelReset, this, check);
        connect(model, &QAbstractItemModel::layoutChanged, this, check);
        // An already filled model gets one fit straight away.
        Check();
    }

private:
    void Check()
    {
        // Asked of the model alone: a list view's own model empties itself while the view
        // is part way through its destruction, when the view may no longer be called.
        const int rows = model_ ? model_->rowCount() : 0;
        // Only the step from empty to filled schedules a fit, and only one at a time: 0 to 5 rows
        // schedules, 5 to 8 does not, and 8 to 0 to 3 schedules again.
        if (empty_ && rows > 0 && !pending_) {
            pending_ = true;
            // A zero delay with the fitter as context lets the view take in the new rows first;
            // the call is dropped if the fitter is destroyed before it runs.
            QTimer::singleShot(0, this, [this] {
                pending_ = false;
                if (view_)
                    FitColumnsToContents(*view_, keeps_);
            });
        }
        empty_ = rows == 0;
    }

    QPointer<QAbstractItemView> view_;
    QPointer<QAbstractItemModel> model_;
    KeepsWidth keeps_;
    bool empty_ = true;
    bool pending_ = false;
};

}  // namespace

void FitColumnsToContents(QAbstractItemView& view, const KeepsWidth& keeps)
{
    QHeaderView* header = ColumnHeader(view);
    if (header == nullptr || view.model() == nullptr)
        return;
    // Polishing first makes the style and font final before anything is measured.
    view.ensurePolished();
    for (int column = 0; column < header->count(); ++column) {
        // Hidden columns and columns the keeps test picks keep their width; an empty test lets
        // every column be fitted.
        if (header->isSectionHidden(column) || (keeps && keeps(column)))
            continue;
        // Each column gets the wider of the header's hint and the contents' hint.
        header->resizeSection(column, std::max(header->sectionSizeHint(column), view.sizeHintForColumn(column)));
    }
}

void AlignNumberColumns(QAbstractItemView& view, std::initializer_list<int> columns)
{
    QHeaderView* header = ColumnHeader(view);
    QAbstractItemModel* model = view.model();
    if (header == nullptr || model == nullptr)
        return;
    for (const int column : columns) {
        model->setHeaderData(column, Qt::Horizontal, static_cast<int>(NumberAlignment), Qt::TextAlignmentRole);
        // When the last column holds numbers, stretching is switched off so that column does not
        // widen to fill the view.
        if (column == model->columnCount() - 1)
            header->setStretchLastSection(false);
    }
}

int CaptionFitWidth(const QWidget& window)
{
    // Title bars mostly use a bold face of the desktop font; icon and three buttons beside.
    constexpr int TitleBarFurniture = 120;
    QFont font = QApplication::font();
    font.setBold(true);
    // The title's bold width plus 120 pixels: a 200-pixel title gives 320.
    return QFontMetrics(font).horizontalAdvance(window.windowTitle()) + TitleBarFurniture;
}

// The view owns the fitter as its child, so no pointer is kept here.
void FitColumnsWhenFilled(QAbstractItemView& view, KeepsWidth keeps) { new ColumnFitter(view, std::move(keeps)); }

}  // namespace Gui

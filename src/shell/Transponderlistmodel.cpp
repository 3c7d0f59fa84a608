/*
 * Serves the transponder table from a cache of TransponderRow values, never from the receiver
 * vector directly. Refresh rebuilds the cache from the vector, RefreshRow rebuilds one row, and
 * Clear empties it. The begin/end row notices bracket each size change so the view's row count
 * always matches the cache. setData records a check-box tick in the cache, and also in the
 * receiver unless the solve-held callback answers true, then calls the solve-toggled callback.
 * ConfigureView sets the view's look and starting widths, and connects the model's signals to a
 * measuring step and the header's resizes to a guard, which keep the caption, failures and RMD
 * columns from becoming too narrow for their texts.
 */
#include "shell/Transponderlistmodel.h"

#include <QFontMetrics>
#include <QHeaderView>

#include <algorithm>
#include <array>
#include <memory>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTableView>

#include "model/Recordtexts.h"

namespace {

// Edge of each state pixmap and of the view's icon size. Twice this value is also in the caption
// column's extra width, for the check box and the image.
constexpr int IconSize = 16;
// The caption column is never made wider than this, by a fit or by the person.
constexpr int CaptionColumnMost = 400;

// Paints one 16-pixel state image on a transparent pixmap: 1 gives the solved disc, 2 the padlock,
// and every other value the not-solved ring.
QPixmap DrawIcon(int image)
{
    QPixmap pixmap(IconSize, IconSize);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    switch (image) {
    case 1: {  // solved: a green disc with a white tick
        p.setPen(QPen(QColor(0, 110, 40), 1));
        p.setBrush(QColor(40, 170, 70));
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        QPainterPath tick;
        tick.moveTo(4.5, 8.5);
        tick.lineTo(7, 11);
        tick.lineTo(11.5, 5);
        p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
        break;
    }
    case 2: {  // constrained: a padlock
        p.setPen(QPen(QColor(40, 60, 120), 1.6));
        p.setBrush(Qt::NoBrush);
        // Qt arc angles are in sixteenths of a degree, so 0 to 180 * 16 draws the upper half of
        // the ellipse, which is the shackle; the two lines below run its ends down into the body.
        p.drawArc(QRectF(4.5, 1.5, 7, 8), 0, 180 * 16);
        p.drawLine(QPointF(4.5, 5.5), QPointF(4.5, 7.5));
        p.drawLine(QPointF(11.5, 5.5), QPointF(11.5, 7.5));
        p.setPen(QPen(QColor(40, 60, 120), 1));
        p.setBrush(QColor(70, 100, 180));
        p.drawRoundedRect(QRectF(2.5, 7.5, 11, 7), 1.5, 1.5);
        break;
    }
    default:  // not solved: a hollow grey ring
        p.setPen(QPen(QColor(150, 150, 150), 1.5));
        p.setBrush(QColor(235, 235, 235));
        p.drawEllipse(QRectF(2, 2, 12, 12));
        break;
    }
    return pixmap;
}

}  // namespace

TransponderListModel::TransponderListModel(std::vector<receiver_struct>& receivers, QObject* parent)
    : QAbstractTableModel(parent), receivers_(receivers)
{
}

QIcon TransponderListModel::StateIcon(int image)
{
    // The three icons are painted once, on the first call, and reused after that; an image outside
    // 0 to 2 gets a null icon.
    static const QIcon icons[3] = {QIcon(DrawIcon(0)), QIcon(DrawIcon(1)), QIcon(DrawIcon(2))};
    return image >= 0 && image < 3 ? icons[image] : QIcon();
}

void TransponderListModel::Refresh()
{
    // Shrinking comes first: the tail rows are removed inside begin/endRemoveRows before the new
    // rows exist, so the view never asks for a row past the new count. For example, 10 cached rows
    // and 7 receivers remove rows 7 to 9.
    const int oldCount = static_cast<int>(rows_.size());
    const int newCount = static_cast<int>(receivers_.size());
    if (newCount < oldCount) {
        beginRemoveRows(QModelIndex(), newCount, oldCount - 1);
        rows_.resize(static_cast<std::size_t>(newCount));
        endRemoveRows();
    }
    // The rebuilt rows are made before any insert notice, so only the move happens between
    // beginInsertRows and endInsertRows.
    std::vector<TransponderRow> rows = TransponderRowsOf(receivers_);
    // Growing from 3 rows to 5 announces rows 3 and 4. At equal counts, or after the shrink above,
    // the cache is replaced with no row notice.
    if (newCount > oldCount) {
        beginInsertRows(QModelIndex(), oldCount, newCount - 1);
        rows_ = std::move(rows);
        endInsertRows();
    } else {
        rows_ = std::move(rows);
    }
    // Every remaining row may carry new texts, so every cell is announced. This also drives the
    // width measuring that ConfigureView connects to dataChanged.
    if (newCount > 0)
        emit dataChanged(index(0, 0), index(newCount - 1, TransponderColumnCount - 1));
}

void TransponderListModel::Clear()
{
    // An empty cache emits nothing; a removal from 0 to -1 would not be a valid range.
    if (rows_.empty())
        return;
    beginRemoveRows(QModelIndex(), 0, static_cast<int>(rows_.size()) - 1);
    rows_.clear();
    endRemoveRows();
}

void TransponderListModel::RefreshRow(int row)
{
    // Both sizes are checked: after Clear the cache is empty while the vector still holds
    // receivers, and the vector can shrink before the next Refresh.
    if (row < 0 || row >= static_cast<int>(rows_.size()) || row >= static_cast<int>(receivers_.size()))
        return;
    rows_[static_cast<std::size_t>(row)] = TransponderRowOf(receivers_[static_cast<std::size_t>(row)]);
    emit dataChanged(index(row, 0), index(row, TransponderColumnCount - 1));
}

const TransponderRow* TransponderListModel::CachedRow(int row) const
{
    // Returns null for any row outside the cache. data and setData rely on this as their only
    // bounds check.
    return row >= 0 && row < static_cast<int>(rows_.size()) ? &rows_[static_cast<std::size_t>(row)] : nullptr;
}

int TransponderListModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: only the invisible root has rows, and any valid parent has none.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TransponderListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : TransponderColumnCount;
}

// Column 0 carries the caption, the solve tick and the solved or not-solved image. Column 1 shows
// only the padlock, and only for constrained rows. Columns 2 to 4 show the failures, RMD and TLA
// texts.
QVariant TransponderListModel::data(const QModelIndex& index, int role) const
{
    const TransponderRow* row = CachedRow(index.row());
    if (row == nullptr)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case 0:
            return QString::fromStdString(row->caption);
        case 2:
            return QString::fromStdString(row->failures);
        case 3:
            return QString::fromStdString(row->rmd);
        case 4:
            return QString::fromStdString(row->tla);
        default:
            return {};
        }
    case Qt::CheckStateRole:
        if (index.column() == 0)
            return row->solve ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::DecorationRole:
        if (index.column() == 0)
            return StateIcon(row->solved ? 1 : 0);
        if (index.column() == 1 && row->constrained)
            return StateIcon(2);
        return {};
    case Qt::ToolTipRole:
        // A tooltip appears only on a failures cell that has text.
        if (index.column() == 2 && !row->failures.empty())
            return QString::fromStdString(row->failures);
        return {};
    default:
        return {};
    }
}

QVariant TransponderListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Horizontal captions come from TransponderColumnCaption. Vertical headers and other roles use
    // the base class.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return QString::fromLatin1(TransponderColumnCaption(section));
    if (orientation == Qt::Horizontal && role == Qt::ToolTipRole && section == 0)
        return QStringLiteral("Tick the transponders to solve");
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags TransponderListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // No cell is editable; the check box in column 0 is the only thing a person can change.
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == 0)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

bool TransponderListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Only the check state of column 0 can be written.
    if (role != Qt::CheckStateRole || index.column() != 0)
        return false;
    const int row = index.row();
    // The row must exist both in the cache and in the vector, because the tick is written to both.
    if (CachedRow(row) == nullptr || row >= static_cast<int>(receivers_.size()))
        return false;
    // Any state other than Unchecked, PartiallyChecked included, counts as a tick.
    const bool solve = value.toInt() != Qt::Unchecked;
    // When no solve-held callback is set, or it answers false, the receiver takes the flag at
    // once. Otherwise only the cached row changes, and the toggled handler is left to keep the
    // flag.
    if (!solveHeld_ || !solveHeld_())
        receivers_[static_cast<std::size_t>(row)].compute.solve = solve;
    // The cache is updated either way, so the box shows the new tick even while the receiver is
    // held.
    rows_[static_cast<std::size_t>(row)].solve = solve;
    emit dataChanged(index, index, {Qt::CheckStateRole});
    // The handler runs after the cache holds the new value, so it can read the tick through
    // CachedRow.
    if (solveToggled_)
        solveToggled_(row);
    return true;
}

// Call this after the view has its model. The width tracking is connected only when view.model()
// is a TransponderListModel; with any other model, only the fixed widths, the resize guard and the
// palette are applied.
void TransponderListModel::ConfigureView(QTableView& view)
{
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.setSelectionMode(QAbstractItemView::ExtendedSelection);
    view.setEditTriggers(QAbstractItemView::NoEditTriggers);
    view.setShowGrid(false);
    view.setWordWrap(false);
    view.setAlternatingRowColors(true);
    view.setIconSize(QSize(IconSize, IconSize));
    view.verticalHeader()->hide();
    // Rows are 6 pixels taller than a line of the view's font.
    view.verticalHeader()->setDefaultSectionSize(view.fontMetrics().height() + 6);
    view.horizontalHeader()->setSectionsClickable(false);
    view.horizontalHeader()->setHighlightSections(false);
    view.horizontalHeader()->setMinimumSectionSize(10);
    view.horizontalHeader()->setStretchLastSection(true);
    view.horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Wide enough for the texts in the font in use: a caption with its check box and
    // image, a header caption, "Incomplete" with a count.
    const QFontMetrics metrics = view.fontMetrics();
    const QFontMetrics headerMetrics = view.horizontalHeader()->fontMetrics();
    // A text's width plus room for padding or decoration, never below least. For example, a least
    // of 40 and a "TLA" advance of 20 plus 16 gives 40.
    const auto fit = [&](int least, const QFontMetrics& m, const char* text, int extra) {
        return std::max(least, m.horizontalAdvance(QString::fromLatin1(text)) + extra);
    };
    // The RMD column holds a movement count and a status, which a later run may give
    // rows first listed without one: it is never narrower than its widest status, whatever
    // the fit to the rows in view or a stored width says.
    int rmdLeast = fit(40, headerMetrics, "RMD", 16);
    // Each candidate is "99 " followed by a status text, measured in the cell font with 12 pixels
    // of padding; the widest candidate or the header fit wins.
    for (RmdStatus status : {RmdStatus::Ok, RmdStatus::Incomplete, RmdStatus::Fail, RmdStatus::Winsize})
        rmdLeast = fit(rmdLeast, metrics, ("99 " + RmdStatusText(status)).c_str(), 12);
    // Starting widths. The failures column starts at a fixed 135 until measured rows widen it.
    const int widths[TransponderColumnCount] = {
        fit(150, metrics, "Line 1001 ID 2001.5 Index 1", 2 * IconSize + 20),
        fit(58, headerMetrics, "Constrain", 16),
        135,
        rmdLeast,
        fit(40, headerMetrics, "TLA", 16),
    };
    for (int column = 0; column < TransponderColumnCount; ++column)
        view.setColumnWidth(column, widths[column]);
    // The captions and the failures a run gives are shown whole in every row, also in rows
    // out of view when the list was fitted and where a stored width is narrower: those two
    // columns are never narrower than the widest text their rows hold (the RMD column than
    // its widest status).
    QHeaderView* header = view.horizontalHeader();
    auto* model = qobject_cast<TransponderListModel*>(view.model());
    // The minimum widths are shared by the measuring step and the resize guard. The shared pointer
    // keeps them alive after this function returns, for as long as those connections last.
    auto least = std::make_shared<std::array<int, TransponderColumnCount>>();
    least->fill(0);
    (*least)[3] = rmdLeast;
    constexpr int captionExtra = 2 * IconSize + 20;  // check box, image and padding
    constexpr int failuresExtra = 12;
    // Only ever widens a section; a section that is already wider is left alone.
    const auto widen = [header, least](int section) {
        if (header->sectionSize(section) < (*least)[static_cast<std::size_t>(section)])
            header->resizeSection(section, (*least)[static_cast<std::size_t>(section)]);
    };
    const auto measure = [&view, model, least, widen](int first, int last) {
        if (model == nullptr)
            return;
        const QFontMetrics m = view.fontMetrics();
        // A range covering row 0 through the last row means every row is measured again, so the
        // old caption and failures minima are dropped first. For example, Refresh with 5 rows
        // emits rows 0 to 4 against a row count of 5, so long captions of the previous list stop
        // holding the column wide.
        if (first == 0 && last >= model->rowCount() - 1)
            (*least)[0] = (*least)[2] = 0;  // every row again: a list of another project
        // When first is 0 and the model is empty, last is -1 and the loop does not run.
        for (int row = std::max(0, first); row <= last; ++row) {
            const TransponderRow* cached = model->CachedRow(row);
            if (cached == nullptr)
                continue;
            (*least)[0] = std::max((*least)[0], m.horizontalAdvance(QString::fromStdString(cached->caption)) + captionExtra);
            if (!cached->failures.empty())
                (*least)[2] = std::max((*least)[2], m.horizontalAdvance(QString::fromStdString(cached->failures)) + failuresExtra);
        }
        (*least)[0] = std::min((*least)[0], CaptionColumnMost);
        widen(0);
        widen(2);
    };
    if (model != nullptr) {
        // Each connection uses the header as its context, so it ends when the header is destroyed.
        QObject::connect(model, &QAbstractItemModel::dataChanged, header,
                         [measure](const QModelIndex& from, const QModelIndex& to) { measure(from.row(), to.row()); });
        QObject::connect(model, &QAbstractItemModel::rowsInserted, header,
                         [measure](const QModelIndex&, int first, int last) { measure(first, last); });
        QObject::connect(model, &QAbstractItemModel::modelReset, header,
                         [measure, model] { measure(0, model->rowCount() - 1); });
    }
    // Column 0 is capped at CaptionColumnMost, and column 1 at the wider of 60 and the "Constrain"
    // header fit. A maximum of 0 leaves the other columns uncapped. Any column narrower than its
    // minimum is raised. resizeSection emits sectionResized again with the clamped size, which
    // then passes the checks.
    QObject::connect(header, &QHeaderView::sectionResized, header, [header, least](int section, int, int size) {
        const int maximum = section == 0 ? CaptionColumnMost : section == 1 ? std::max(60, header->fontMetrics().horizontalAdvance(QStringLiteral("Constrain")) + 16) : 0;
        const int minimum = section >= 0 && section < TransponderColumnCount ? (*least)[static_cast<std::size_t>(section)] : 0;
        if (maximum > 0 && size > maximum)
            header->resizeSection(section, maximum);
        else if (size < minimum)
            header->resizeSection(section, minimum);
    });
    // The inactive highlight takes the active colours, so the selected rows stay visible after the
    // list loses focus.
    QPalette palette = view.palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    view.setPalette(palette);
}

/*
 * Builds the fixed-size line picker: a multi-select list over an OK and Cancel panel, centred on
 * the primary screen. The dialog filters its own list's events. A double click on the viewport
 * presses OK, and Ctrl+A released on the list selects every row. The selection is read back by
 * walking the rows in order, so SelectedItems matches SelectedRows index for index.
 */
#include "shell/Linelist.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Rows as tight as the list's design allows, never so tight that the font is cut.
class LineItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // With ItemHeight 13 and a 15-pixel font, the row is max(13, 17) = 17 high.
        size.setHeight(std::max(TLineList::ItemHeight, option.fontMetrics.height() + 2));
        return size;
    }
};

}  // namespace

bool IsSelectAllKey(int key, Qt::KeyboardModifiers shift)
{
    // testFlag ignores other held modifiers, so Ctrl+Shift+A also selects all; Qt::Key_A carries
    // no case.
    return key == Qt::Key_A && shift.testFlag(Qt::ControlModifier);
}

TLineList::TLineList(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("TLineList"));
    setWindowTitle(QStringLiteral("Select Lines"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint |
                   Qt::MSWindowsFixedSizeDialogHint);

    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Uniform sizes let the list take every row's height from one item, which the delegate keeps
    // the same.
    ListBox1->setUniformItemSizes(true);
    ListBox1->setItemDelegate(new LineItemDelegate(ListBox1));

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(PanelHeight);
    OkBtn = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), Panel1);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    OkBtn->setFixedSize(75, 25);
    OkBtn->setDefault(true);
    CancelBtn = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("Cancel"), Panel1);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setFixedSize(75, 25);
    CancelBtn->setAutoDefault(false);

    auto* buttons = new QHBoxLayout(Panel1);
    buttons->setContentsMargins(8, 8, 8, 8);
    buttons->addStretch(1);
    buttons->addWidget(OkBtn);
    buttons->addSpacing(12);
    buttons->addWidget(CancelBtn);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ListBox1, 1);
    layout->addWidget(Panel1);
    // At 315 high, the 41-pixel panel leaves 274 pixels for the list.
    setFixedSize(DesignWidth, DesignHeight);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // Key events reach the list itself, while mouse double clicks reach its viewport, hence two
    // filters.
    ListBox1->installEventFilter(this);
    ListBox1->viewport()->installEventFilter(this);
}

void TLineList::AddItems(const std::vector<std::string>& items)
{
    for (const std::string& item : items)
        ListBox1->addItem(QString::fromStdString(item));
}

std::vector<int> TLineList::SelectedRows() const
{
    std::vector<int> rows;
    for (int row = 0; row < ListBox1->count(); ++row)
        if (ListBox1->item(row)->isSelected())
            rows.push_back(row);
    return rows;
}

std::vector<std::string> TLineList::SelectedItems() const
{
    std::vector<std::string> texts;
    for (const int row : SelectedRows())
        texts.push_back(ListBox1->item(row)->text().toStdString());
    return texts;
}

void TLineList::ListBox1DblClick()
{
    // Clicking OK emits clicked, which is connected to accept.
    OkBtn->click();
}

void TLineList::ListBox1KeyUp(int key, Qt::KeyboardModifiers shift)
{
    if (IsSelectAllKey(key, shift))
        ListBox1->selectAll();
}

bool TLineList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ListBox1->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        ListBox1DblClick();
        // Taken here, so the list does not also handle the double click.
        return true;
    }
    if (watched == ListBox1) {
        // Called for every event of the list, not just releases, so a release gets the modifiers
        // held at its press.
        const Qt::KeyboardModifiers held = listKeys_.Of(event);
        if (event->type() == QEvent::KeyRelease)
            ListBox1KeyUp(static_cast<QKeyEvent*>(event)->key(), held);
    }
    return QDialog::eventFilter(watched, event);
}

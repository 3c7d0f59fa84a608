/*
 * Builds a modal, always-on-top tool dialog with a list above centred OK and Cancel buttons. OK or
 * a double-click stores the chosen row in ChosenIndex and accepts. Cancel, and OK with nothing
 * selected, go through reject, which stores -1. Every list event also passes the event filter,
 * which keeps the modifiers from each key press so that releasing Ctrl+A selects all in a
 * multi-selection list.
 */
#include "framework/gui/Listdialog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TListDialog::TListDialog(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("TListDialog"));
    // Only the title hint is asked for alongside CustomizeWindowHint, so the title bar shows no
    // other buttons Qt would add by default.
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowStaysOnTopHint);
    setModal(true);
    ListBox = new QListWidget(this);
    ListBox->setObjectName(QStringLiteral("ListBox"));
    OKBtn = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    // Cancel is not auto-default, so Enter stays on OK.
    CancelBtn->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(8, 6, 8, 6);
    buttons->addStretch(1);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ListBox, 1);
    layout->addLayout(buttons);
    resize(219, 302);

    connect(OKBtn, &QPushButton::clicked, this, &TListDialog::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &TListDialog::CancelBtnClick);
    // A double-click acts exactly like OK.
    connect(ListBox, &QListWidget::itemDoubleClicked, this, [this] { OKBtnClick(); });
    ListBox->installEventFilter(this);
}

// The current row wins when it is selected; otherwise the first selected row in the selection
// model's order. Example: rows 2 and 5 selected with the current row on 5 gives 5, and with it on
// 3 gives the first selected row.
void TListDialog::OKBtnClick()
{
    int chosen = -1;
    const QModelIndexList selected = ListBox->selectionModel()->selectedRows();
    if (!selected.isEmpty()) {
        const int current = ListBox->currentRow();
        chosen = ListBox->item(current) && ListBox->item(current)->isSelected() ? current : selected.front().row();
    }
    // OK with no selection closes like Cancel, leaving ChosenIndex at -1.
    if (chosen < 0) {
        reject();
        return;
    }
    ChosenIndex = chosen;
    accept();
}

void TListDialog::CancelBtnClick()
{
    reject();
}

// Every closing path without a choice arrives here, so ChosenIndex is -1 before the base class
// closes the dialog.
void TListDialog::reject()
{
    ChosenIndex = -1;
    QDialog::reject();
}

bool TListDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Every list event goes through listKeys_, including ones that are not keys, so press records
    // are kept and focus loss clears them.
    const Qt::KeyboardModifiers held = watched == ListBox ? listKeys_.Of(event) : Qt::NoModifier;
    if (watched == ListBox && event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool multiple = ListBox->selectionMode() == QAbstractItemView::MultiSelection ||
                              ListBox->selectionMode() == QAbstractItemView::ExtendedSelection;
        // Tests the modifiers from the key's press, so letting go of Ctrl before A still selects
        // all. The event is not consumed, so the list still handles it.
        if (multiple && key->key() == Qt::Key_A && held.testFlag(Qt::ControlModifier))
            ListBox->selectAll();
    }
    return QDialog::eventFilter(watched, event);
}

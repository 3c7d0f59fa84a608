/*
 * Wraps a QComboBox it does not own, storing each item's integer tag as the item's data so
 * selection can go by tag as well as by index.
 */
#include "framework/gui/Guitmsmediators.h"

#include <QComboBox>

namespace Gui {

SingleColumnComboMediator::SingleColumnComboMediator(QComboBox* comboBox) : combo_(comboBox) {}

// Pair with EndUpdate; between the two calls the combo does not repaint while items are added.
void SingleColumnComboMediator::BeginUpdate()
{
    combo_->setUpdatesEnabled(false);
}

void SingleColumnComboMediator::EndUpdate()
{
    combo_->setUpdatesEnabled(true);
}

int SingleColumnComboMediator::Count() const
{
    return combo_->count();
}

void SingleColumnComboMediator::AddItem(const std::string& text, int tag)
{
    combo_->addItem(QString::fromStdString(text), tag);
}

// With 3 items, an index of 5 or -2 selects item 0, and -1 clears the selection.
void SingleColumnComboMediator::SetItemIndex(int index)
{
    if (index < -1 || index >= combo_->count())
        index = 0;
    combo_->setCurrentIndex(index);
}

// When no item holds the tag, the default index set first stays selected.
void SingleColumnComboMediator::SelectByTag(int tag, int defaultIndex)
{
    SetItemIndex(defaultIndex);
    const int found = combo_->findData(tag);
    if (found >= 0)
        combo_->setCurrentIndex(found);
}

int SingleColumnComboMediator::GetItemIndex() const
{
    return combo_->currentIndex();
}

int SingleColumnComboMediator::GetSelectedTag() const
{
    const int index = combo_->currentIndex();
    if (index < 0 || index >= combo_->count())
        return -1;
    return combo_->itemData(index).toInt();
}

}  // namespace Gui

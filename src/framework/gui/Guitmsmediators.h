#pragma once
// A one-column combo box whose items carry an integer tag.
#include <string>

class QComboBox;

namespace Gui {

class SingleColumnComboMediator {
public:
    explicit SingleColumnComboMediator(QComboBox* comboBox);  // not owned

    void BeginUpdate();
    void EndUpdate();
    int Count() const;
    void AddItem(const std::string& text, int tag);
    // An index below -1 or past the last item selects item 0; -1 selects nothing.
    void SetItemIndex(int index);
    // The default index, then the first item with the tag when there is one.
    void SelectByTag(int tag, int defaultIndex);
    int GetItemIndex() const;
    // -1 when nothing valid is selected.
    int GetSelectedTag() const;

private:
    QComboBox* combo_;
};

}  // namespace Gui

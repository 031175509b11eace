/*
 * Builds the combo box's pop-up itself, so that each result goes through itemPicked. This lets
 * picking the shown item again still run onChange. The menu is placed by the box's label, so
 * without a label JUCE's own pop-up is shown instead.
 */
#include "editor/RepickableComboBox.h"

namespace corvanta
{
void RepickableComboBox::showPopup()
{
    auto* shownLabel = findLabel();
    if (getNumItems() == 0 || shownLabel == nullptr)
    {
        juce::ComboBox::showPopup();
        return;
    }

    // The same list JUCE's box shows, with the shown item ticked.
    auto menu = *getRootMenu();
    const int shownId = getSelectedId();
    // Walks the menu recursively, so items in submenus are ticked too. Entries with id 0, such as
    // headings, are left alone.
    for (juce::PopupMenu::MenuItemIterator iterator (menu, true); iterator.next();)
    {
        auto& item = iterator.getItem();
        if (item.itemID != 0)
            item.isTicked = item.itemID == shownId;
    }

    auto& lf = getLookAndFeel();
    menu.setLookAndFeel (&lf);
    menu.showMenuAsync (lf.getOptionsForComboBoxPopupMenu (*this, *shownLabel),
                        [box = juce::Component::SafePointer<RepickableComboBox> (this)] (int result)
                        {
                            // The box may be deleted while its menu is still open; the SafePointer
                            // is then null and the result is dropped.
                            if (box != nullptr)
                                box->itemPicked (result);
                        });
}

void RepickableComboBox::itemPicked (int itemId)
{
    hidePopup();
    if (itemId == 0)
        return;

    if (itemId == getSelectedId())
    {
        if (onChange != nullptr)
            onChange();
    }
    else
    {
        setSelectedId (itemId);
    }
}

juce::Label* RepickableComboBox::findLabel() const
{
    for (auto* child : getChildren())
        if (auto* found = dynamic_cast<juce::Label*> (child))
            return found;
    return nullptr;
}
} // namespace corvanta

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvanta
{
/** A combo box whose change handler also runs when the user picks, from its pop-up list,
    the item it already shows: JUCE's own box reports no change then. Selections made in
    code behave as in any combo box. */
class RepickableComboBox : public juce::ComboBox
{
public:
    using juce::ComboBox::ComboBox;

    void showPopup() override;

    /** What the pop-up list's result does: 0 (dismissed) nothing, the shown item's id runs
        onChange, any other id selects that item with the usual notification. */
    void itemPicked (int itemId);

private:
    juce::Label* findLabel() const;
};
} // namespace corvanta

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvanta
{
/** The file list's list box. Rows take their own mouse events, so a row drag is the list
    box's own drag inside the window; nothing is offered to other applications. */
class DraggableListBox : public juce::ListBox
{
public:
    using juce::ListBox::ListBox;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DraggableListBox)
};
} // namespace corvanta

/*
 * Tests the drag button through a subclass whose startExternalDrag records file names instead of
 * handing them to the operating system, driven by synthetic mouse events whose press is fixed at
 * (20, 16). The fixture places the button in a component that is also a drag-and-drop container.
 * It points the button at a real file in a unique temporary folder, which the destructor deletes.
 * The tests cover the movement threshold, one drag per press, which paths are refused, how file
 * names become file URIs, and the hover background.
 */
#include "editor/DragToDAWButton.h"
#include "fixtures/UniqueTempFolder.h"

#include <gtest/gtest.h>

namespace corvanta::test
{
namespace
{
    // Records the drags it would hand to the operating system.
    struct RecordingButton : public DragToDAWButton
    {
        // started collects every name passed in, so its size counts the drags begun.
        void startExternalDrag (const juce::String& fileName) override { started.add (fileName); }
        juce::StringArray started;
    };

    // Parent for the button; the last part of the file test detaches the button from it to show
    // that no drag starts without such a container.
    struct Container : public juce::Component,
                       public juce::DragAndDropContainer
    {
    };

    struct DragToDAWButtonDrag : public ::testing::Test
    {
        DragToDAWButtonDrag()
        {
            // The file must exist with content, because drags of missing files are refused; its
            // name has spaces and a '#', which the URI naming must encode.
            file.replaceWithText ("MThd");
            button.setBounds (10, 10, 85, 32);
            container.setBounds (0, 0, 200, 100);
            container.addAndMakeVisible (button);
            button.filePath = file.getFullPathName();
        }

        ~DragToDAWButtonDrag() override { folder.deleteRecursively(); }

        // One drag event of a press at (20, 16) that has moved by (dx, dy).
        void dragBy (float dx, float dy)
        {
            const juce::Point<float> down { 20.0f, 16.0f };
            const auto now = juce::Time::getCurrentTime();
            // Both the current position and the mouse-down position are given, so the button can
            // measure the move from the press; the last two arguments are a click count of 1 and a
            // was-dragged flag of true.
            const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), down + juce::Point<float> { dx, dy }, juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &button, &button, now, down, now, 1, true);
            button.mouseDrag (e);
        }

        void release()
        {
            const auto now = juce::Time::getCurrentTime();
            // No modifiers are set, as after the button has come up.
            button.mouseUp (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 20.0f, 16.0f }, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &button, &button, now, { 20.0f, 16.0f }, now, 1, true));
        }

        juce::File folder = makeUniqueTempFolder ("corvanta-drag");
        juce::File file = folder.getChildFile (juce::String::fromUTF8 ("Deep House #1 \xc3\xa9.mid"));
        Container container;
        RecordingButton button;
    };
} // namespace

TEST_F (DragToDAWButtonDrag, MovesOfFourPixelsOrLessAfterRoundingStartNothing)
{
    struct Case
    {
        float dx, dy;
        bool starts;
    };
    // The threshold is on the rounded distance from the press: (3, 3) is about 4.24 and (0, -4.49)
    // about 4.49, both rounding to 4 and starting nothing, while (3.5, 3.5) is about 4.95 and (0,
    // 4.5) rounds to 5, so both start.
    const Case cases[] { { 4.0f, 0.0f, false }, { 3.0f, 3.0f, false }, { 0.0f, -4.49f, false }, { 0.0f, 4.5f, true }, { 3.5f, 3.5f, true }, { -5.0f, 0.0f, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.dx) + ", " + juce::String (c.dy));
        button.started.clear();
        dragBy (c.dx, c.dy);
        // isDragging marks the press once it is past the threshold; release must clear it so the
        // next case starts fresh.
        EXPECT_EQ (button.isDragging, c.starts);
        EXPECT_EQ (button.started.size(), c.starts ? 1 : 0);
        release();
        EXPECT_FALSE (button.isDragging);
    }
}

TEST_F (DragToDAWButtonDrag, OnePressStartsAtMostOneDragAndTheNextPressDragsAgain)
{
    dragBy (2.0f, 0.0f);
    // Only the first move past the threshold starts a drag; the later, larger moves of the same
    // press add nothing.
    dragBy (6.0f, 0.0f);
    dragBy (30.0f, 10.0f);
    dragBy (60.0f, 20.0f);
    EXPECT_EQ (button.started, juce::StringArray (DragToDAWButton::dragNameOf (file)));

    release();
    // After release, the same button drags again and records a second name.
    dragBy (0.0f, 8.0f);
    EXPECT_EQ (button.started.size(), 2);
}

TEST_F (DragToDAWButtonDrag, NothingButAnExistingRegularFileIsDragged)
{
    struct Case
    {
        const char* what;
        juce::String path;
        bool marksThePress;
    };
    // Each case moves 10 pixels, well past the threshold; a set path of the wrong kind still marks
    // the press as dragging, an empty path does not, and no case records a drag.
    const Case cases[] {
        { "no file selected yet", {}, false },
        { "a folder", folder.getFullPathName(), true },
        { "a deleted file", folder.getChildFile ("gone.mid").getFullPathName(), true },
        { "a relative path", file.getFileName(), true },
        { "a device", "/dev/null", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        button.filePath = c.path;
        dragBy (10.0f, 0.0f);
        EXPECT_EQ (button.isDragging, c.marksThePress);
        EXPECT_TRUE (button.started.isEmpty());
        release();
    }

    // Outside a drag-and-drop container the press is marked and nothing starts.
    button.filePath = file.getFullPathName();
    // With a good file again but no container above it, the press is marked and nothing is
    // recorded.
    container.removeChildComponent (&button);
    dragBy (10.0f, 0.0f);
    EXPECT_TRUE (button.isDragging);
    EXPECT_TRUE (button.started.isEmpty());
}

TEST (DragToDAWButtonTest, FilesAreNamedAsPercentEncodedFileUris)
{
    struct Case
    {
        const char* path;
        const char* uri;
    };
    // Characters that would change a URI's meaning, such as space, '#', '%', '?', '=' and '&', are
    // percent-encoded, and multi-byte characters become one escape per byte; the second check
    // parses each URI back to the same local file.
    const Case cases[] {
        { "/tmp/Deep House.mid", "file:///tmp/Deep%20House.mid" },
        { "/tmp/#1 100%.mid", "file:///tmp/%231%20100%25.mid" },
        { "/tmp/Caf\xc3\xa9/\xe6\x9b\xb2.mid", "file:///tmp/Caf%C3%A9/%E6%9B%B2.mid" },
        { "/tmp/a?b=c&d.mid", "file:///tmp/a%3Fb%3Dc%26d.mid" },
    };

    for (const auto& c : cases)
    {
        const juce::File file (juce::String::fromUTF8 (c.path));
        SCOPED_TRACE (c.path);
        const auto uri = DragToDAWButton::dragNameOf (file);
        EXPECT_EQ (uri, c.uri);
        EXPECT_EQ (juce::URL (uri).getLocalFile(), file);
    }
}

TEST (DragToDAWButtonTest, HoverChangesTheBackground)
{
    DragToDAWButton button;
    button.setBounds (0, 0, 85, 32);
    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), { 5.0f, 5.0f }, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &button, &button, now, { 5.0f, 5.0f }, now, 0, false);

    // Takes a fresh snapshot on each call, so the sampled pixel shows the current hover state.
    const auto background = [&button]
    { return button.createComponentSnapshot (button.getLocalBounds()).getPixelAt (6, 16).getARGB(); };

    EXPECT_EQ (background(), 0xff3a5a3au);
    button.mouseEnter (e);
    EXPECT_EQ (background(), 0xff4a6a4au);
    button.mouseExit (e);
    // The resting colour returns after exit, so hover does not latch.
    EXPECT_EQ (background(), 0xff3a5a3au);
}
} // namespace corvanta::test

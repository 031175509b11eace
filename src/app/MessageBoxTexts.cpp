/*
 * Builds the titled texts for the About box, the update check and four help topics. Each help text
 * is joined from its pieces once, on first use, and cached in a function-local static. help()
 * looks up a topic by exact name in a small table of name, title and text function, and falls back
 * to a generic box. The About and update texts are rebuilt on every call from ProductInfo's
 * version.
 */
#include "app/MessageBoxTexts.h"

#include "dialogs/ProductInfo.h"

#include <initializer_list>

namespace corvanta::MessageBoxTexts
{
namespace
{
    // Each piece is decoded as UTF-8 and appended in order, and an empty list gives an empty
    // string. The plain const char* constructor of juce::String expects ASCII, which some pieces
    // here are not.
    juce::String joined (std::initializer_list<const char*> pieces)
    {
        juce::String text;
        for (const auto* piece : pieces)
            text += juce::String::fromUTF8 (piece);
        return text;
    }

    const juce::String& gettingStarted()
    {
        // The static is initialised once on first call, and C++ makes that initialisation
        // thread-safe. The returned reference stays valid until the program ends.
        static const auto text = joined ({
            "Welcome to Corvanta!\n\n",
            "1. ADD A LIBRARY\n",
            "   Click the '+' button in the left sidebar to add a folder containing MIDI files.\n\n",
            "2. BROWSE YOUR FILES\n",
            "   Click on a library to see all MIDI files. Use the search box to filter.\n\n",
            "3. PREVIEW MIDI FILES\n",
            "   Select a file to see the piano roll. Press Space to play/stop.\n\n",
            "4. DRAG & DROP\n",
            "   Drag any MIDI file from the list directly into your DAW.\n\n",
            "5. FILTER BY KEY\n",
            "   Use the 'All Keys' dropdown to filter by detected musical key.\n\n",
            "6. FILTER BY TYPE\n",
            "   Use 'All Types' to filter between chords and single notes.",
        });
        return text;
    }

    const juce::String& keyboardShortcuts()
    {
        static const auto text = joined ({
            "PLAYBACK\n",
            "  Space       - Play/Stop current MIDI file\n",
            "  N           - Play next/random file\n",
            "  L           - Toggle loop mode\n\n",
            "NAVIGATION\n",
            "  Up/Down     - Navigate file list\n",
            "  Enter       - Load selected file\n",
            "  Cmd/Ctrl+F  - Focus search box\n\n",
            "VIEW\n",
            "  F           - Toggle fullscreen piano roll\n",
            "  Escape      - Exit fullscreen\n\n",
            "FILE MANAGEMENT\n",
            "  Star icon   - Toggle favorite",
        });
        return text;
    }

    const juce::String& scaleDetection()
    {
        // Some pieces hold multi-byte UTF-8 sequences, so this text depends on joined decoding
        // them as UTF-8.
        static const auto text = joined ({
            "Corvanta analyzes every note in your MIDI file to detect the most likely musical scale.\n\n",
            "HOW IT WORKS\n",
            "The analyzer counts notes in each pitch class and matches them against 25+ scale templates including:\n",
            "  \xe2\x80\xa2 Major & Minor modes (Ionian, Dorian, Phrygian, etc.)\n",
            "  \xe2\x80\xa2 Pentatonic scales\n",
            "  \xe2\x80\xa2 Blues scales\n",
            "  \xe2\x80\xa2 Exotic scales (Hungarian, Spanish, Arabic, etc.)\n\n",
            "RELATIVE KEY DISPLAY\n",
            "The relative key (e.g., 'C/Am') shows the parent major and relative minor, helping you mix tracks in the same key family.\n\n",
            "CHORD vs NOTE DETECTION\n",
            "Files are classified as containing chords (3+ simultaneous notes) or single notes (melodies), which you can filter using the 'All Types' dropdown.",
        });
        return text;
    }

    const juce::String& midiManagement()
    {
        static const auto text = joined ({
            "ORGANIZING YOUR LIBRARY\n",
            "Add multiple library folders to organize MIDI files by project, genre, or source.\n\n",
            "FAVORITES\n",
            "Click the star icon next to any file to mark it as a favorite. Access all favorites from the 'Favorites' section.\n\n",
            "RECENTLY PLAYED\n",
            "Quick access to files you've recently previewed.\n\n",
            "SEARCH & FILTER\n",
            "  \xe2\x80\xa2 Search by filename, key, or instrument\n",
            "  \xe2\x80\xa2 Filter by musical key (All Keys dropdown)\n",
            "  \xe2\x80\xa2 Filter by content type (Chords/Notes)\n",
            "  \xe2\x80\xa2 Sort by scale, duration, or name\n\n",
            "DRAG TO DAW\n",
            "Simply drag any file from the list into your DAW's arrangement or MIDI track. The file will be imported at the current position.",
        });
        return text;
    }
} // namespace

MessageBoxText about()
{
    // The wording matches AboutBox::message, but the version and build date come from ProductInfo.
    return { "About Corvanta",
             juce::String ("Version: ") + ProductInfo::displayVersion + "\n"
                 + "Build Date: " + ProductInfo::buildDate() + "\n\n"
                 + "A powerful MIDI file browser and analyzer\n"
                 + "with built-in piano synthesizer.\n\n" };
}

MessageBoxText update()
{
    // Only the current version is reported here. MenuCommands opens the update page alongside this
    // box.
    return { "Check For Updates", juce::String ("Checking for updates...\n\nCurrent Version: ") + ProductInfo::displayVersion };
}

MessageBoxText help (const juce::String& topic)
{
    // Each topic holds a function rather than the text, so a topic's text is built only when that
    // topic is first requested.
    struct Topic
    {
        const char* name;
        const char* title;
        const juce::String& (*message)();
    };
    // These names must equal the strings MenuCommands passes. For example, "Scale Detection" gives
    // the title "Understanding Scale Detection".
    static const Topic topics[] {
        { "Getting Started", "Getting Started with Corvanta", gettingStarted },
        { "Keyboard Shortcuts", "Keyboard Shortcuts", keyboardShortcuts },
        { "Scale Detection", "Understanding Scale Detection", scaleDetection },
        { "MIDI Management", "MIDI File Management", midiManagement },
    };

    // Comparison is exact and case-sensitive, and the first match among the four entries wins.
    for (const auto& t : topics)
        if (topic == t.name)
            return { t.title, t.message() };

    // Any other topic, including an empty one, gets this generic box.
    return { "Help", "Select a help topic from the Help menu." };
}
} // namespace corvanta::MessageBoxTexts

#include "analysis/DiagnosticBudget.h"
#include "StderrCapture.h"
#include "analysis/AnalysisDiagnosticBudgets.h"
#include "analysis/MidiFileReader.h"
#include "analysis/NoteAnalysis.h"
#include "fixtures/MidiFixture.h"
#include "fixtures/UniqueTempFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

namespace corvanta
{
namespace
{
    std::string included (const std::string& name) { return "[FILTER DEBUG] Included: " + name + " chords=1 notes=0\n"; }

    std::string budgetLine (int count) { return "[DIAGNOSTICS] " + std::to_string (count) + " lines left out: diagnostic budget spent\n"; }

    MIDIFileInfo recordFor (const juce::File& file)
    {
        MIDIFileInfo record;
        record.fileName = file.getFileName();
        record.fullPath = file.getFullPathName();
        return record;
    }
} // namespace

// Runs that fit are written whole; one that does not is left out whole, however little it
// lacks. Runs left out one after another share one count, told before the next line written
// (a fault's line included, which has no budget) or when the writer is waited for; work done
// lets a later run in.
TEST (DiagnosticBudget, RunsPastTheBudgetAreLeftOutWholeAndCountedBeforeTheNextLine)
{
    const auto twoLines = included ("a.mid") + included ("b.mid"); // 96 bytes
    const auto oneLine = included ("c.mid");
    const std::string fault = "[ANALYSIS DEBUG] File: big.mid not read: more than 209715200 bytes\n";

    test::StderrCapture capture;
    auto& writer = DiagnosticWriter::standardError();
    const auto leftOutBefore = writer.getOverBudgetLineCount();

    DiagnosticBudget budget (100, 40);
    EXPECT_TRUE (writeWithinBudget (budget, twoLines)); // 4 bytes left
    EXPECT_FALSE (writeWithinBudget (budget, twoLines));
    EXPECT_TRUE (writer.write (fault));
    EXPECT_FALSE (writeWithinBudget (budget, oneLine));
    EXPECT_FALSE (writeWithinBudget (budget, oneLine));
    for (int i = 0; i < 3; ++i)
        budget.addWork(); // 124 bytes
    EXPECT_TRUE (writeWithinBudget (budget, twoLines));
    EXPECT_EQ (budget.getAvailable(), 28);
    budget.addWork(); // 68 bytes: one of the two lines would fit
    EXPECT_FALSE (writeWithinBudget (budget, twoLines));
    EXPECT_EQ (budget.getAvailable(), 68);

    EXPECT_EQ (capture.text(), twoLines + budgetLine (2) + fault + budgetLine (2) + twoLines + budgetLine (2));
    EXPECT_EQ (writer.getOverBudgetLineCount() - leftOutBefore, 6);
    EXPECT_EQ (writer.getLeftOutLineCount(), 0) << "nothing fell behind";
}

class AnalysisBudget : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = test::makeUniqueTempFolder ("corvanta-analysis-budget");
        ASSERT_TRUE (folder.isDirectory());
    }

    void TearDown() override { folder.deleteRecursively(); }

    juce::File melody (const juce::String& name, int notes)
    {
        std::vector<int> keys;
        for (int i = 0; i < notes; ++i)
            keys.push_back (60 + i % 12);
        const auto file = folder.getChildFile (name);
        EXPECT_TRUE (test::MidiFixture::writeMelody (file, keys));
        return file;
    }

    juce::File folder;
};

// Each kind of a file's lines is cut on its own and whole: a file whose note details do not
// fit loses all of them and keeps its other lines; a file that is refused is always told.
TEST_F (AnalysisBudget, AKindPastItsBudgetLosesWholeRunsAndAFaultIsAlwaysTold)
{
    const auto first = melody ("first.mid", 8), second = melody ("second.mid", 8);
    const auto refused = folder.getChildFile ("huge.mid");
    ASSERT_TRUE (refused.replaceWithText ("MThd"));
    ASSERT_EQ (::truncate (refused.getFullPathName().toRawUTF8(), (off_t) midiFileReader::maxFileBytes + 1), 0);

    AnalysisDiagnosticBudgets budgets;
    // The most 8 detail lines can take, 40 bytes each, fits once; what the first file's
    // shorter lines leave does not fit again.
    budgets.noteDetails = DiagnosticBudget (8 * 40 + 100, 0);

    test::StderrCapture capture;
    for (const auto& file : { first, second })
    {
        auto record = recordFor (file);
        analyzeFile (record, budgets);
        EXPECT_TRUE (record.analyzed);
    }

    // Nothing left for any kind: only the refused file's line, and the count, are written.
    budgets.fileLines = budgets.noteDetails = budgets.chordLines = DiagnosticBudget (0, 0);
    for (const auto& file : { refused, first })
    {
        auto record = recordFor (file);
        analyzeFile (record, budgets);
    }

    const auto text = capture.text();
    const auto chordLines = [] (const std::string& name)
    {
        return "[CHORD DEBUG] File: " + name + " has 8 note events\n"
                                               "[CHORD DEBUG] chordCount=0 singleNoteCount=8\n"
                                               "[CHORD DEBUG] containsChords=0 containsSingleNotes=1\n"
                                               "[ChordDetect] "
               + name + ": events=8 chords=0 singles=8 containsChords=0 containsSingleNotes=1\n";
    };
    std::string details;
    for (int i = 0; i < 8; ++i)
        details += "  timestamp=" + std::to_string (i / 2) + (i % 2 ? ".5" : "") + " noteNumber=" + std::to_string (60 + i) + "\n";

    EXPECT_EQ (text, "[ANALYSIS DEBUG] File: first.mid noteEvents.size()=8\n" + details + chordLines ("first.mid") + "[ANALYSIS DEBUG] File: second.mid noteEvents.size()=8\n" + budgetLine (8) + chordLines ("second.mid") + "[ANALYSIS DEBUG] File: huge.mid not read: more than 209715200 bytes\n" + budgetLine (1 + 8 + 4));
}

// The budgets as the program has them hold every line of a small library's first analysis:
// 40 files of a thousand notes each.
TEST_F (AnalysisBudget, AFortyFileLibraryWritesEveryLine)
{
    AnalysisDiagnosticBudgets budgets;
    test::StderrCapture capture;
    std::ostringstream unbudgeted;
    for (int i = 0; i < 40; ++i)
    {
        const auto file = melody ("Lead Melody " + juce::String (i) + " Am 120bpm.mid", 1000);
        auto record = recordFor (file), copy = record;
        analyzeFile (record, budgets);
        analyzeFile (copy, unbudgeted);
    }
    EXPECT_TRUE (capture.text() == unbudgeted.str());
    EXPECT_EQ (capture.text().find ("[DIAGNOSTICS]"), std::string::npos);
}
} // namespace corvanta

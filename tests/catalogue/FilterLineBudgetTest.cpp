#include "CapturedLines.h"
#include "CatalogueTestHost.h"

#include <gtest/gtest.h>

#include <string>

namespace corvanta
{
namespace
{
    class FilterLineBudget : public test::CatalogueTest
    {
    };

    size_t countOf (const std::string& text, const std::string& part)
    {
        size_t count = 0;
        for (auto at = text.find (part); at != std::string::npos; at = text.find (part, at + part.size()))
            ++count;
        return count;
    }
} // namespace

// A small library's first walk and analysis, filtered as the editor filters (after each step,
// and once more for each filter box it rebuilds): every run lists every record it holds.
TEST_F (FilterLineBudget, AFortyFileLibrarysFirstAnalysisWritesEveryFilterLine)
{
    auto& writer = DiagnosticWriter::standardError();
    const auto leftOutBefore = writer.getOverBudgetLineCount();

    test::captureDiagnosticLines();
    addLibraries ({ { "Forty", 40, "Deep House Chord Progression Am 124bpm " } });
    size_t listed = 0;
    for (int tick = 0; tick < 10000 && (catalogue->isScanning || ! catalogue->analysisQueue.empty()); ++tick)
    {
        catalogue->timerStep();
        for (int box = 0; box < 2; ++box)
        {
            catalogue->filterFiles (host.settings, host.fileLoaded);
            listed += catalogue->filteredFiles.size();
        }
    }
    const auto lines = test::capturedDiagnosticLines();

    EXPECT_EQ (catalogue->filteredFiles.size(), 40u);
    EXPECT_EQ (writer.getOverBudgetLineCount(), leftOutBefore);
    EXPECT_EQ (countOf (lines, "[DIAGNOSTICS]"), 0u);
    EXPECT_GE (countOf (lines, "[FILTER DEBUG] Included: "), listed);
}
} // namespace corvanta

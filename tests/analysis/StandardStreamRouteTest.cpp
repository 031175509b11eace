#include "analysis/StandardStreamRoute.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>

namespace corvanta
{
// std::cerr flushes after every piece of a statement; the route must still queue each line
// whole, once its line break comes. In a process of its own: the route stays for good.
TEST (StandardStreamRoute, AStatementOfSeveralPiecesReachesStandardErrorAsOneLine)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (
        {
            routeStandardStreamsToDiagnosticWriter();
            std::cerr << "a=" << 5 << "\n";
            std::cerr << "[CHORD DEBUG] chordCount=" << 3 << " singleNoteCount=" << 1 << std::endl;
            std::clog << "[PianoSynth] prepareToPlay called with sampleRate=" << 44100.0 << " bufferSize=" << 512 << "\n";
            std::exit (0);
        },
        testing::ExitedWithCode (0),
        "^a=5\n\\[CHORD DEBUG\\] chordCount=3 singleNoteCount=1\n\\[PianoSynth\\] prepareToPlay called with sampleRate=44100 bufferSize=512\n$");
}
} // namespace corvanta

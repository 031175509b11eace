#include "playback/QuantizeGrid.h"

#include <gtest/gtest.h>

#include <string>

using corvanta::QuantizeGrid;
using corvanta::TickSnapper;

TEST (QuantizeGridTest, TableHoldsTheBoxItemsInOrderUnderTheirSections)
{
    const auto& grids = QuantizeGrid::all();
    ASSERT_EQ (grids.size(), 33u);

    std::vector<std::string> sections;
    for (size_t i = 0; i < grids.size(); ++i)
    {
        SCOPED_TRACE (grids[i].name);
        EXPECT_EQ (grids[i].id, (int) i + 1);
        EXPECT_EQ (QuantizeGrid::find (grids[i].id), &grids[i]);
        EXPECT_GT (grids[i].beats, 0.0);
        if (sections.empty() || sections.back() != grids[i].section)
            sections.push_back (grids[i].section);

        const bool swing = grids[i].kind == QuantizeGrid::Kind::swing;
        EXPECT_EQ (swing, grids[i].swingRatio != 0.5);
        EXPECT_EQ (grids[i].kind == QuantizeGrid::Kind::mixed, grids[i].secondBeats > 0.0);
    }
    EXPECT_EQ (sections, (std::vector<std::string> { "Straight Notes", "Triplets", "1/16 Swing", "1/8 Swing", "Tuplets", "Mixed" }));

    for (int id : { 0, 34, 100, -1 })
        EXPECT_EQ (QuantizeGrid::find (id), nullptr) << id;
}

TEST (QuantizeGridTest, EachKindSnapsByItsRule)
{
    struct Case
    {
        int id;
        double ticks;
        double expected;
    };
    const Case cases[] {
        // 1/16 Note, T = 120: a time exactly halfway goes to the later grid point.
        { 5, 170, 120 },
        { 5, 180, 240 },
        { 5, 0, 0 },
        { 1, 959, 0 },
        { 1, 960, 1920 },
        // 1/8 Triplet, T = 160.
        { 10, 250, 320 },
        { 10, 79, 0 },
        // 7-Tuplet, T = 480 / 7: a fraction of a tick.
        { 29, 100, 480.0 / 7.0 },
        { 29, 480, 480 },
        // 1/16 Swing A, L = 240, S = 129.6.
        { 15, 60, 0 },
        { 15, 70, 129.6 },
        { 15, 190, 240 },
        { 15, 250, 240 },
        { 15, 370, 369.6 },
        // 1/16 Swing F, L = 240, S = 180: ties go to the earlier candidate.
        { 20, 90, 0 },
        { 20, 210, 180 },
        { 20, 211, 240 },
        // 1/8 Swing F, L = 480, S = 360.
        { 26, 200, 360 },
        { 26, 500, 480 },
        // 1/16 & 1/16 Triplet, T = 120, O = 40: the nearer grid, the first on a tie.
        { 31, 90, 80 },
        { 31, 100, 120 },
        { 31, 20, 0 },
        { 31, 50, 40 },
        // 1/8 & 1/8 Triplet, T = 240, O = 80.
        { 33, 170, 160 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (QuantizeGrid::find (c.id)->name) + " at " + std::to_string (c.ticks));
        EXPECT_NEAR (TickSnapper (*QuantizeGrid::find (c.id), 480.0).snap (c.ticks), c.expected, 1e-9);
    }
}

TEST (QuantizeGridTest, GridScalesWithTheResolution)
{
    // 1/16 at 96 ppq is 24 ticks; 1/16 Swing A at 96 ppq puts the offbeat at 25.92.
    EXPECT_DOUBLE_EQ (TickSnapper (*QuantizeGrid::find (5), 96.0).snap (35.0), 24.0);
    EXPECT_NEAR (TickSnapper (*QuantizeGrid::find (15), 96.0).snap (20.0), 25.92, 1e-9);
    // Times far out stay on the grid.
    EXPECT_DOUBLE_EQ (TickSnapper (*QuantizeGrid::find (5), 480.0).snap (1.2e10 + 61.0), 1.2e10 + 120.0);
}

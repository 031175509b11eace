/*
 * Holds the quantise box's grids as one table built on first use, and turns a chosen grid into
 * snapping in ticks. TickSnapper converts the grid's beat lengths to ticks once, at construction.
 * snap then applies its kind's rule: the nearest multiple, the nearer of two grids, or the nearer
 * point of a swing pair.
 */
#include "playback/QuantizeGrid.h"

#include <cmath>

namespace corvanta
{
namespace
{
    using Kind = QuantizeGrid::Kind;

    // Halves go away from zero, so a time exactly between two grid points takes the later one.
    double nearestMultiple (double x, double step) noexcept { return step * std::round (x / step); }
} // namespace

const std::vector<QuantizeGrid>& QuantizeGrid::all()
{
    // Built once on the first call; id n must stay at index n - 1, which find relies on.
    static const std::vector<QuantizeGrid> grids {
        { 1, "Straight Notes", "1/1 Note", Kind::straight, 4.0 },
        { 2, "Straight Notes", "1/2 Note", Kind::straight, 2.0 },
        { 3, "Straight Notes", "1/4 Note", Kind::straight, 1.0 },
        { 4, "Straight Notes", "1/8 Note", Kind::straight, 0.5 },
        { 5, "Straight Notes", "1/16 Note", Kind::straight, 0.25 },
        { 6, "Straight Notes", "1/32 Note", Kind::straight, 0.125 },
        { 7, "Straight Notes", "1/64 Note", Kind::straight, 0.0625 },
        { 8, "Triplets", "1/2 Triplet (1/3)", Kind::straight, 4.0 / 3.0 },
        { 9, "Triplets", "1/4 Triplet (1/6)", Kind::straight, 2.0 / 3.0 },
        { 10, "Triplets", "1/8 Triplet (1/12)", Kind::straight, 1.0 / 3.0 },
        { 11, "Triplets", "1/16 Triplet (1/24)", Kind::straight, 1.0 / 6.0 },
        { 12, "Triplets", "1/32 Triplet (1/48)", Kind::straight, 1.0 / 12.0 },
        { 13, "Triplets", "1/64 Triplet (1/96)", Kind::straight, 1.0 / 24.0 },
        { 14, "Triplets", "1/128 Triplet (1/192)", Kind::straight, 1.0 / 48.0 },
        { 15, "1/16 Swing", "1/16 Swing A", Kind::swing, 0.25, 0.0, 0.54 },
        { 16, "1/16 Swing", "1/16 Swing B", Kind::swing, 0.25, 0.0, 0.58 },
        { 17, "1/16 Swing", "1/16 Swing C", Kind::swing, 0.25, 0.0, 0.62 },
        { 18, "1/16 Swing", "1/16 Swing D", Kind::swing, 0.25, 0.0, 0.66 },
        { 19, "1/16 Swing", "1/16 Swing E", Kind::swing, 0.25, 0.0, 0.71 },
        { 20, "1/16 Swing", "1/16 Swing F", Kind::swing, 0.25, 0.0, 0.75 },
        { 21, "1/8 Swing", "1/8 Swing A", Kind::swing, 0.5, 0.0, 0.54 },
        { 22, "1/8 Swing", "1/8 Swing B", Kind::swing, 0.5, 0.0, 0.58 },
        { 23, "1/8 Swing", "1/8 Swing C", Kind::swing, 0.5, 0.0, 0.62 },
        { 24, "1/8 Swing", "1/8 Swing D", Kind::swing, 0.5, 0.0, 0.66 },
        { 25, "1/8 Swing", "1/8 Swing E", Kind::swing, 0.5, 0.0, 0.71 },
        { 26, "1/8 Swing", "1/8 Swing F", Kind::swing, 0.5, 0.0, 0.75 },
        { 27, "Tuplets", "5-Tuplet/4", Kind::straight, 0.2 },
        { 28, "Tuplets", "5-Tuplet/8", Kind::straight, 0.1 },
        { 29, "Tuplets", "7-Tuplet", Kind::straight, 1.0 / 7.0 },
        { 30, "Tuplets", "9-Tuplet", Kind::straight, 1.0 / 9.0 },
        // The second grids are half the triplet grids the names give.
        { 31, "Mixed", "1/16 & 1/16 Triplet", Kind::mixed, 0.25, 1.0 / 12.0 },
        { 32, "Mixed", "1/16 & 1/8 Triplet", Kind::mixed, 0.25, 1.0 / 6.0 },
        { 33, "Mixed", "1/8 & 1/8 Triplet", Kind::mixed, 0.5, 1.0 / 6.0 },
    };
    return grids;
}

const QuantizeGrid* QuantizeGrid::find (int id) noexcept
{
    const auto& grids = all();
    // Id 0, the box's Off item, and any id past the table give null.
    if (id < 1 || id > (int) grids.size())
        return nullptr;
    return &grids[(size_t) id - 1];
}

// Example, 1/8 Swing D at 480 ticks per quarter: step 240, pairLength 480, offbeat 0.66 × 480 =
// 316.8. secondStep is 0 here, and pairLength and offbeat are used by swing grids only.
TickSnapper::TickSnapper (const QuantizeGrid& grid, double ticksPerQuarter) noexcept
    : kind (grid.kind)
    , step (grid.beats * ticksPerQuarter)
    , secondStep (grid.secondBeats * ticksPerQuarter)
    , pairLength (2.0 * step)
    , offbeat (grid.swingRatio * pairLength)
{
}

double TickSnapper::snap (double x) const noexcept
{
    switch (kind)
    {
        case Kind::straight:
            // With a step of 240, 359 snaps to 240, and 360, exactly halfway, snaps to 480.
            return nearestMultiple (x, step);

        case Kind::mixed:
        {
            const double a = nearestMultiple (x, step);
            const double b = nearestMultiple (x, secondStep);
            // At 480 ticks, 1/16 & 1/16 Triplet has steps 120 and 40: for 90 they give 120 (30
            // away) and 80 (10 away), so 80 wins.
            return std::abs (x - a) <= std::abs (x - b) ? a : b;
        }

        case Kind::swing:
        {
            // floor keeps negative times in the pair below them rather than rounding toward zero.
            const double pairStart = std::floor (x / pairLength) * pairLength;
            const double p = x - pairStart;
            // The nearer candidate wins; a tie goes to the earlier one.
            if (p < offbeat)
                return p > offbeat - p ? pairStart + offbeat : pairStart;
            // With the 1/8 Swing D numbers, 400 lies 83.2 past the offbeat and 80 before the
            // pair's end, so it goes to 480; 150 is nearer 0 than 316.8 and stays at the pair
            // start.
            return p - offbeat > pairLength - p ? pairStart + pairLength : pairStart + offbeat;
        }
    }
    // Reached only for a value outside the enumerators, where the time is returned unchanged.
    return x;
}
} // namespace corvanta

#pragma once

#include <vector>

namespace corvanta
{
/** One item of the quantise box: where a note-on may land, in beats (quarter notes). */
struct QuantizeGrid
{
    enum class Kind
    {
        straight, // straight notes, triplets and tuplets: the nearest grid point
        mixed, // the nearer of two grids, the first winning a tie
        swing // pairs of two grid steps with a late offbeat
    };

    int id = 0;
    const char* section = ""; // the box's heading above this item
    const char* name = "";
    Kind kind = Kind::straight;
    double beats = 1.0;
    double secondBeats = 0.0; // mixed items only
    double swingRatio = 0.5; // swing items only: where the offbeat lies within its pair

    /** The 33 grids of the quantise box, ids 1 to 33 in box order. */
    static const std::vector<QuantizeGrid>& all();

    /** The grid of a box id; null for "Quantize: Off" and every id that names no grid. */
    static const QuantizeGrid* find (int id) noexcept;
};

/** Snaps tick times to one grid at one resolution. */
class TickSnapper
{
public:
    TickSnapper (const QuantizeGrid& grid, double ticksPerQuarter) noexcept;

    /** The grid time nearest to ticks, by the grid's own rule; a fraction of a tick where
        the grid step is not whole. */
    double snap (double ticks) const noexcept;

private:
    QuantizeGrid::Kind kind;
    double step; // T
    double secondStep; // O
    double pairLength; // L
    double offbeat; // S
};
} // namespace corvanta

// Third damping element: sums of the main damper and half the third element on a speed grid.
#include "model/thirdelement.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace kelmodex::model {

std::vector<double> thirdElementGrid(bool us) {
    const double step = us ? kThirdElementStepUS : kThirdElementStepSI;
    std::vector<double> grid(kThirdElementPoints);
    // Each point is (i + 1) times step, not a running sum, so no rounding accumulates along the
    // grid. The last point is 0.3 m/s in SI or 12 inches/s in US units.
    for (std::size_t i = 0; i < grid.size(); ++i) grid[i] = static_cast<double>(i + 1) * step;
    return grid;
}

std::vector<double> forcesAboveGrid(const std::vector<double>& velocity,
                                    const std::vector<double>& force,
                                    const std::vector<double>& grid) {
    // Forces are read by the index found in velocity, so both must be equally long.
    if (velocity.size() != force.size()) {
        throw std::invalid_argument("A curve needs one force per velocity, got " +
                                    std::to_string(velocity.size()) + " velocities and " +
                                    std::to_string(force.size()) + " forces");
    }
    // On a rising grid the first sample above a speed never moves back, so one forward sweep
    // finds every lookup.
    std::vector<double> out;
    out.reserve(grid.size());
    std::size_t i = 0;
    for (double v : grid) {
        while (i < velocity.size() && !(velocity[i] > v)) ++i;
        // Once the samples run out, every later and higher grid speed would fail too, so the
        // result simply stops short.
        if (i == velocity.size()) break;
        out.push_back(force[i]);
    }
    return out;
}

std::variant<ThirdElementTotals, MissingGridSample> thirdElementTotals(const CurvePair& main,
                                                                       const CurvePair& third,
                                                                       bool us) {
    const std::vector<double> grid = thirdElementGrid(us);
    const std::vector<double> rebThird =
        forcesAboveGrid(third.rebound.velocity, third.rebound.force, grid);
    const std::vector<double> rebMain =
        forcesAboveGrid(main.rebound.velocity, main.rebound.force, grid);
    const std::vector<double> cmpThird =
        forcesAboveGrid(third.compression.velocity, third.compression.force, grid);
    const std::vector<double> cmpMain =
        forcesAboveGrid(main.compression.velocity, main.compression.force, grid);

    // The first failing lookup: the earliest grid point, and at that point the first in
    // reading order.
    struct Lookup {
        const std::vector<double>& found;
        bool third, rebound;
    };
    // Among lookups that stop at the same grid point, this order decides which one is reported.
    const Lookup order[] = {{rebThird, true, true},
                            {rebMain, false, true},
                            {cmpThird, true, false},
                            {cmpMain, false, false}};
    // The shortest result's length is the index of the first grid speed that some lookup missed,
    // so grid[shortest] is that speed.
    std::size_t shortest = grid.size();
    for (const Lookup& l : order) shortest = std::min(shortest, l.found.size());
    if (shortest < grid.size()) {
        for (const Lookup& l : order) {
            if (l.found.size() == shortest)
                return MissingGridSample{l.third, l.rebound, grid[shortest]};
        }
    }

    ThirdElementTotals t;
    t.velocity = grid;
    t.compression.resize(grid.size());
    t.rebound.resize(grid.size());
    for (std::size_t i = 0; i < grid.size(); ++i) {
        // Every lookup here covers the whole grid, and the third element adds half its force to
        // the main damper's in each branch.
        t.compression[i] = cmpMain[i] + cmpThird[i] / 2;
        t.rebound[i] = rebMain[i] + rebThird[i] / 2;
    }
    return t;
}

}  // namespace kelmodex::model

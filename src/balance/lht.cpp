// The turn windows: force axes, balance axes below them, the legend beside
// them and the logo; the force balance draws into them.
#include "balance/lht.h"

#include "windows/plotfigure.h"
#include "windows/resources.h"

namespace kelmodex::balance {

int buildTurnWindow(graphics::Graphics& g, const std::filesystem::path& workingDirectory,
                    const TurnWindowLayout& layout) {
    using windows::chartLabel;
    // Read and check everything first. The placeholder pixels (mat5) and the
    // hidden label position (mat6) are not needed: the logo bitmap shows at once.
    const windows::Resources res = windows::readResourceFile(workingDirectory, layout.dataFile);
    const windows::ResourceReader r(
        "the data file \"" + layout.dataFile + "\" in \"" + workingDirectory.string() + "\"", res);
    const auto colormap = r.colors("mat0", "colour map of the window");
    const auto idOrder = r.colors("mat1", "line colour order of the identification axes");
    const auto forceOrder = r.colors("mat2", "line colour order of the force axes");
    const auto balanceOrder = r.colors("mat3", "line colour order of the balance axes");
    const auto logoOrder = r.colors("mat4", "line colour order of the logo axes");
    graphics::Image logo = windows::readLogo(workingDirectory, "logo_plot.bmp");

    const int n = windows::newChartWindow(g, layout.title, colormap).number;
    const std::string& side = layout.dataFile;
    const graphics::Font tickFont{"times", 8};

    g.addAxes(n, windows::hiddenAxes("ID_" + side, {0.73, 0.08, 0.25, 0.88}, idOrder));

    graphics::Axes force = windows::chartAxes("plotwindow_" + side, {0.08, 0.375, 0.65, 0.585},
                                              {0, 10}, {-500, 500}, forceOrder);
    force.tickFont = tickFont;
    force.title = chartLabel(layout.title);
    force.ylabel = chartLabel("Force (lbs)");
    force.xlabel = chartLabel("");  // the balance axes below carry the speed label
    g.addAxes(n, std::move(force));

    g.addControl(n, windows::chartCornerText("Compression", layout.compressionText,
                                             layout.compressionFontSize));

    graphics::Axes balance = windows::chartAxes(
        "balance_" + side, {0.07942708333, 0.07966457023, 0.6510416667, 0.249475891}, {0, 10},
        {0, 100}, balanceOrder);
    balance.tickFont = tickFont;
    balance.xlabel = chartLabel("Velocity (inches/s)");
    balance.ylabel = chartLabel("% Front");
    g.addAxes(n, std::move(balance));

    g.addControl(n, windows::chartCornerText(
                        "Rebound", {0.08463541667, 0.3857442348, 0.08333333333, 0.02935010482}, 8));
    g.addAxes(n, windows::chartLogoAxes(std::move(logo), logoOrder));
    g.touch(n);
    return n;
}

int lht(graphics::Graphics& g, const std::filesystem::path& workingDirectory) {
    return buildTurnWindow(
        g, workingDirectory,
        {"lht", "Left Hand Turn", {0.08463541667, 0.9182389937, 0.08984375, 0.035639413}, 0});
}

}  // namespace kelmodex::balance

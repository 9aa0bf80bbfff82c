// The overlay limit warning window.
#include "windows/warningct.h"

#include "windows/resources.h"

namespace kelmodex::windows {

// Every value is read first, so a missing or bad file throws before any window appears. The figure
// is placed in pixels, while its controls use points.
int warningct(graphics::Graphics& g, const std::filesystem::path& workingDirectory) {
    const Resources res = readResourceFile(workingDirectory, "warningCT");
    const ResourceReader r("the data file \"warningCT\" in \"" + workingDirectory.string() + "\"",
                           res);
    const auto colormap = r.colors("mat0", "colour map of the overlay warning");
    // mat1 is optional: when it is absent the button uses size 10; when present it must be a
    // single finite number, or the whole build throws.
    const double okSize = res.count("mat1") ? r.number("mat1", "font size of the OK button") : 10;

    graphics::Figure& f = g.newFigure();
    const int n = f.number;
    f.name = "Norrsten Racing";
    f.numberTitle = false;
    f.position = {348, 298, 320, 133};
    f.units = graphics::Units::Pixels;
    f.resizable = false;
    f.color = kWindowBeige;
    f.colormap = colormap;
    f.paper.units = "points";
    f.paper.position = {18, 180, 576, 432};
    f.tag = "Fig1";

    graphics::Control ok;
    ok.style = graphics::ControlStyle::PushButton;
    ok.string = "OK";
    ok.position = {101.25, 14.25, 43.5, 19.5};
    ok.units = graphics::Units::Points;
    ok.background = kLabelBlue;
    ok.foreground = kAccentOrange;
    ok.font = {"arial", okSize, "bold"};
    // Closes this window by its number: another window may be current by then.
    ok.onClick = [&g, n] { g.closeFigure(n); };
    g.addControl(n, std::move(ok));

    // The title and the message are plain texts with no handler; only the OK button reacts to a
    // click.
    graphics::Control title;
    title.style = graphics::ControlStyle::Text;
    title.string = "WARNING !!";
    title.position = {74.25, 75.75, 103.5, 14.25};
    title.units = graphics::Units::Points;
    title.background = kWindowBeige;
    title.foreground = {0.5019607843, 0, 0};
    title.font = {"arial", 8.941176470588236, "demi"};
    g.addControl(n, std::move(title));

    graphics::Control message;
    message.style = graphics::ControlStyle::Text;
    message.string = "You have reached the maximum number of overlays. Press CLEAR to start over.";
    message.position = {27, 37.5, 199.5, 34.5};
    message.units = graphics::Units::Points;
    message.background = kWindowBeige;
    message.foreground = graphics::kBlack;
    message.font = {"arial"};
    message.align = graphics::Align::Left;
    g.addControl(n, std::move(message));
    g.touch(n);
    return n;
}

}  // namespace kelmodex::windows

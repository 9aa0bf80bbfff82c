// The live preview of the main window's set-up.
#include "workflow/preview.h"

#include "workflow/clicksweep.h"

#include <array>
#include <exception>
#include <memory>
#include <string>

#include "core/windows.h"
#include "files/bleedfile.h"
#include "files/loadedglobals.h"
#include "platform/error.h"
#include "plot/previewcurve.h"
#include "synthesis/computecurve.h"
#include "synthesis/plotmemory.h"

namespace kelmodex::workflow {
namespace {

// The four clicker pop-ups of the main window.
constexpr std::array<const char*, 4> kClickers{"LSC", "HSC", "LSR", "HSR"};

graphics::Control* clicker(graphics::Graphics& g, const char* tag) {
    if (!g.exists(core::kMainWindow)) return nullptr;
    for (graphics::ObjectId id : g.findByTag(core::kMainWindow, tag)) {
        if (g.isControl(id) && g.control(id).style == graphics::ControlStyle::PopupMenu) {
            return &g.control(id);
        }
    }
    return nullptr;
}

// Each clicker's tooltip names its click and the data set's record it selects.
void updateClickerTips(core::App& app) {
    for (const char* tag : kClickers) {
        graphics::Control* c = clicker(app.gfx, tag);
        if (!c) continue;
        const std::string item = c->selectedItem();
        std::string tip = std::string(tag) + ": ";
        if (item.empty()) {
            tip += "no click chosen";
        } else {
            // The record of a click is its item number plus one (record 1 is the reference).
            tip += "click " + item + ", record " + std::to_string(static_cast<long long>(c->value) + 1);
        }
        tip += ". The mouse wheel and Up/Down step one click, Page Up/Page Down five.";
        if (c->tooltip != tip) {
            c->tooltip = tip;
            app.gfx.touch(core::kMainWindow);
        }
    }
}

std::string shortNote(const std::string& message) {
    // The identification list has one line for it: the first sentence is the reason.
    const auto end = message.find(". ");
    return end == std::string::npos ? message : message.substr(0, end + 1);
}

}  // namespace

core::OverlayRecord previewCurveOf(core::App& app) {
    const core::Setup setup = core::readSetup(app.gfx);
    synthesis::CheckedDamper d = synthesis::checkedDamper(setup);
    synthesis::PlotMemory& memory = synthesis::plotMemoryOf(app);

    // The bleed data file as Plot reads it: its two tables alone change nothing; a file that
    // sets more globals has the last word, taken here into a copy of the state.
    const auto file = files::bleedFilePath(app.workingDirectory());
    const std::shared_ptr<const files::BleedFileContent> content = memory.bleedFile().read(file);
    for (const char* needed : {"bleedvel", "bleedforce"}) {
        if (!content->variables.count(needed)) {
            throw Error("The bleed data file '" + file.string() + "' has no variable '" + needed +
                        "'.");
        }
    }
    const core::State& s = app.state;
    if (content->variables.size() == 2 && content->bleedvel && content->bleedforce &&
        s.bleedvel == *content->bleedvel && s.bleedforce == *content->bleedforce) {
        return synthesis::computeCurve(d, setup.units, s, memory.resampling(), s.counter);
    }
    files::LoadContext context;
    context.current = &s;
    context.bleedData = [c = content] { return c->tables(); };
    const files::CheckedGlobals checked = files::checkDataFileGlobals(
        datafile::NamedValues(content->variables.begin(), content->variables.end()), context,
        file.string());
    core::State copy = s;
    copy.mrstr = d.motionRatioText;
    copy.cbleedvalue = d.lscItem;
    copy.cbleed = d.cbleed;
    copy.LSC = d.LSC;
    copy.chigh = d.chigh;
    copy.HSC = d.HSC;
    copy.CompressionValve = d.compressionValve;
    copy.cvalve = d.cvalve;
    copy.rbleed = d.rbleed;
    copy.LSR = d.LSR;
    copy.rhigh = d.rhigh;
    copy.HSR = d.HSR;
    copy.ReboundValve = d.reboundValve;
    copy.rvalve = d.rvalve;
    files::takeCheckedGlobals(copy, checked);
    d.compressionValve = copy.CompressionValve.value_or(d.compressionValve);
    d.reboundValve = copy.ReboundValve.value_or(d.reboundValve);
    d.LSC = copy.LSC.value_or(d.LSC);
    d.HSC = copy.HSC.value_or(d.HSC);
    d.LSR = copy.LSR.value_or(d.LSR);
    d.HSR = copy.HSR.value_or(d.HSR);
    d.cvalve = copy.cvalve;
    d.rvalve = copy.rvalve;
    d.cbleed = copy.cbleed;
    d.chigh = copy.chigh;
    d.rbleed = copy.rbleed;
    d.rhigh = copy.rhigh;
    d.motionRatioText = copy.mrstr;
    return synthesis::computeCurve(d, setup.units, copy, memory.resampling(), copy.counter);
}

void previewMainWindow(core::App& app) {
    core::State& s = app.state;
    try {
        updateClickerTips(app);
        s.previewCurve.reset();
        s.previewNote.clear();
        if (s.previewOn && app.gfx.exists(core::kMainWindow)) {
            try {
                s.previewCurve = previewCurveOf(app);
            } catch (const std::exception& e) {
                s.previewNote = shortNote(e.what());
            }
        }
        plot::drawPreviewCurve(app);
    } catch (...) {
        // The preview never stands in the user's way: without it the chart is as Plot left it.
        s.previewCurve.reset();
    }
}

void setPreviewOn(core::App& app, bool on) {
    app.state.previewOn = on;
    if (app.services) {
        try {
            app.services->writeSetting(kPreviewSetting, on ? "on" : "off");
        } catch (...) {
            // Not remembered: the tick still holds for this session.
        }
    }
    previewMainWindow(app);
}

void installPreview(core::App& app) {
    if (app.services) {
        if (const auto remembered = app.services->readSetting(kPreviewSetting)) {
            app.state.previewOn = *remembered != "off";
        }
    }
    for (const char* tag : kClickers) {
        if (graphics::Control* c = clicker(app.gfx, tag)) c->stepping = true;
    }
    core::App* a = &app;
    app.gfx.setControlChangeListener([a](graphics::ObjectId id) {
        if (a->gfx.isControl(id) && a->gfx.figureOf(id) == core::kMainWindow) {
            previewMainWindow(*a);
            // The click sweep follows the main window live, as the preview does.
            followClickSweep(*a);
        }
    });
    updateClickerTips(app);
}

}  // namespace kelmodex::workflow

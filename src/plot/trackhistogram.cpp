// The track histogram on the comparison chart.
#include "plot/trackhistogram.h"

#include <algorithm>
#include <any>
#include <cmath>
#include <filesystem>

#include "core/tracklog.h"
#include "model/trackdata.h"
#include "platform/error.h"
#include "platform/text/textutil.h"
#include "plot/chartnotes.h"

namespace kelmodex::plot {

namespace {

// The share of the plot's half height the tallest bin reaches.
constexpr double kTallestBar = 0.9;

// The histogram of the chart corner and what it was computed from. The log is named by its
// file, its velocity buffer and a few of its values, so that a log read anew is seen as new.
struct HistogramCache {
    std::filesystem::path file;
    const double* velocity = nullptr;
    std::size_t samples = 0;
    double first = 0, last = 0;
    std::string channel;
    std::optional<double> from, to;
    bool invert = false;
    model::Units units = model::Units::SI;
    model::HistogramSettings settings;
    std::optional<model::TrackHistogram> histogram;  // none: the window or settings refused

    bool sameSource(const HistogramCache& o) const {
        return file == o.file && velocity == o.velocity && samples == o.samples &&
               first == o.first && last == o.last && channel == o.channel && from == o.from &&
               to == o.to && invert == o.invert && units == o.units &&
               settings.bin == o.settings.bin && settings.knee == o.settings.knee &&
               settings.range == o.settings.range;
    }
};

// The corner's logged channel, or nothing.
const core::LoggedChannel* cornerChannel(const core::TrackData& t, std::size_t* index) {
    if (!t.log || t.chartCorner < 0 || t.chartCorner >= static_cast<int>(t.cornerChannels.size())) {
        return nullptr;
    }
    const std::string& name = t.cornerChannels[static_cast<std::size_t>(t.chartCorner)];
    if (name.empty()) return nullptr;
    const auto& channels = t.log->channels;
    for (std::size_t i = 0; i < channels.size(); ++i) {
        if (channels[i].name == name) {
            *index = i;
            return &channels[i];
        }
    }
    return nullptr;
}

// The corner's histogram in the units' velocity unit, from the cache where nothing changed.
const std::optional<model::TrackHistogram>& cornerHistogram(core::TrackData& t,
                                                            std::size_t channel,
                                                            model::Units units) {
    const core::LoggedChannel& c = t.log->channels[channel];
    HistogramCache key;
    key.file = t.log->file;
    key.velocity = c.velocity.data();
    key.samples = c.velocity.size();
    if (!c.velocity.empty()) {
        key.first = c.velocity.front();
        key.last = c.velocity.back();
    }
    key.channel = c.name;
    key.from = t.from;
    key.to = t.to;
    key.invert = t.invert;
    key.units = units;
    key.settings = t.settings(units);

    if (auto* cached = std::any_cast<HistogramCache>(&t.chartHistogram)) {
        if (cached->sameSource(key)) return cached->histogram;
    }
    try {
        // The window's samples as they lie in the log: no copy of a long log.
        const core::SampleRange r = core::windowRange(*t.log, t.from, t.to);
        if (c.velocity.size() == t.log->time.size() && r.last <= c.velocity.size()) {
            key.histogram = model::trackHistogram(
                c.velocity.data() + r.first, t.log->time.data() + r.first, r.last - r.first,
                core::velocityScale(t.invert, units), key.settings);
        }
    } catch (const model::TrackDataError&) {
        // Settings the track window refuses (and says so there): the chart shows no track.
    } catch (const Error&) {
        // No sample in the time window: the same.
    }
    t.chartHistogram = std::move(key);
    return std::any_cast<HistogramCache>(&t.chartHistogram)->histogram;
}

graphics::Line barLine() {
    graphics::Line l;
    l.color = kTrackBarColor;
    l.fill = kTrackBarColor;
    l.width = 0.5;
    return l;
}

// Adds a bar from x0 to x1 (chart velocity) of height h, cut to the velocity limits.
void addBar(graphics::Line& l, double x0, double x1, double h, const ChartLimits& limits) {
    x0 = std::max(x0, limits.xmin);
    x1 = std::min(x1, limits.xmax);
    if (!(x1 > x0)) return;
    if (l.x.empty()) {
        l.x.push_back(x0);
        l.y.push_back(0);
    } else if (l.x.back() < x0) {
        // A gap (never between neighbouring bins): down to the baseline across it.
        l.x.insert(l.x.end(), {l.x.back(), x0});
        l.y.insert(l.y.end(), {0, 0});
    }
    l.x.insert(l.x.end(), {x0, x1});
    l.y.insert(l.y.end(), {h, h});
}

void closeBars(graphics::Line& l) {
    if (l.x.empty()) return;
    l.x.push_back(l.x.back());
    l.y.push_back(0);
}

std::string percentText(double p) { return text::format("%.1f", {p}) + " %"; }

}  // namespace

bool isTrackLine(const graphics::Line& line) {
    return line.fill.has_value() || line.color == kTrackKneeColor;
}

std::optional<double> chartMotionRatio(const std::optional<std::string>& typed) {
    if (!typed) return std::nullopt;
    const std::optional<double> v = text::toNumber(*typed);
    if (!v || !std::isfinite(*v) || !(*v > 0)) return std::nullopt;
    return v;
}

std::optional<TrackChart> trackChart(core::App& app, bool si, const ChartLimits& limits,
                                     std::optional<double> motionRatio) {
    core::TrackData& t = app.state;
    if (!t.showOnChart || !motionRatio) return std::nullopt;
    std::size_t index = 0;
    const core::LoggedChannel* channel = cornerChannel(t, &index);
    if (!channel) return std::nullopt;
    const model::Units units = si ? model::Units::SI : model::Units::US;
    const std::optional<model::TrackHistogram>& found = cornerHistogram(t, index, units);
    if (!found) return std::nullopt;
    const model::TrackHistogram& h = *found;
    const double mr = *motionRatio;

    TrackChart out;
    out.compression = barLine();
    out.rebound = barLine();
    const double tallest =
        h.percent.empty() ? 0 : *std::max_element(h.percent.begin(), h.percent.end());
    if (tallest > 0) {
        const double up = kTallestBar * std::max(limits.ymax, 0.0) / tallest;
        const double down = kTallestBar * std::max(-limits.ymin, 0.0) / tallest;
        const int n = h.halfBins;
        // Compression bins (k >= 0) rise at their velocity.
        for (int i = n; i < 2 * n; ++i) {
            addBar(out.compression, h.lower(i) * mr, h.upper(i) * mr, h.percent[i] * up, limits);
        }
        // Rebound bins (k < 0) hang at |v|, nearest to zero first.
        for (int i = n - 1; i >= 0; --i) {
            addBar(out.rebound, -h.upper(i) * mr, -h.lower(i) * mr, -h.percent[i] * down,
                   limits);
        }
        closeBars(out.compression);
        closeBars(out.rebound);
    }
    const double knee = t.settings(units).knee * mr;
    if (knee > limits.xmin && knee < limits.xmax) {
        graphics::Line l;
        l.color = kTrackKneeColor;
        l.style = graphics::LineStyle::Dashed;
        l.width = 0.5;
        l.x = {knee, knee};
        l.y = {limits.ymin, limits.ymax};
        out.knees.push_back(std::move(l));
    }
    const std::string name = std::string("Track ") +
                             model::kCornerNames[static_cast<std::size_t>(t.chartCorner)] + " (" +
                             channel->name + "): ";
    out.notes = {name + "compression low " + percentText(h.zones.compressionLow) + ", high " +
                     percentText(h.zones.compressionHigh),
                 name + "rebound low " + percentText(h.zones.reboundLow) + ", high " +
                     percentText(h.zones.reboundHigh)};
    return out;
}

std::vector<std::string> drawTrackChart(core::App& app, bool si, const ChartLimits& limits,
                                        std::optional<double> motionRatio) {
    const std::optional<TrackChart> c = trackChart(app, si, limits, motionRatio);
    if (!c) return {};
    graphics::Graphics& g = app.gfx;
    for (const graphics::Line* l : {&c->compression, &c->rebound}) {
        if (l->x.empty()) continue;
        g.plot(l->x, l->y, *l);
        g.hold(true);
    }
    for (const graphics::Line& l : c->knees) {
        g.plot(l.x, l.y, l);
        g.hold(true);
    }
    return c->notes;
}

void noteTrackChart(core::App& app, const std::vector<std::string>& notes) {
    graphics::Line swatch;
    swatch.color = kTrackBarColor;
    swatch.width = 4;
    for (const std::string& n : notes) noteChartCurve(app, n, swatch);
}

}  // namespace kelmodex::plot

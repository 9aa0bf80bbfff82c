// Reading a logger export for its damper channels.
#include "core/tracklog.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "platform/datafile/delimitedtable.h"
#include "platform/error.h"

namespace kelmodex::core {

namespace {

// Reads a logger's delimited export into time and damper velocities, and cuts time windows out of
// it. readTrackLog finds the Time column and checks every requested channel. It converts time to
// seconds and positions to metres from the units row, then turns each position column into a
// velocity in place with model::centralVelocityInPlace over the whole file. windowRange maps
// optional from/to times onto a sample index range by binary search on the rising time.
// windowedVelocity copies that range of one channel, scaled by velocityScale for sign and unit
// system, while the helpers at the top prepare unit cells, numbers and channel lists for the error
// messages.
std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A unit cell without brackets around it: "[mm]", "(s)".
std::string bare(const std::string& unit) {
    // Lower-cased first, so "[MM]" and "(Ms)" become "mm" and "ms"; a lone bracket or a mismatched
    // pair such as "[mm)" is kept whole.
    std::string u = lower(unit);
    if (u.size() >= 2 && ((u.front() == '[' && u.back() == ']') ||
                          (u.front() == '(' && u.back() == ')'))) {
        u = u.substr(1, u.size() - 2);
    }
    return u;
}

std::string num(double v) {
    char buf[32];
    // %.10g keeps up to ten significant digits and drops trailing zeros, so 0.5 prints as "0.5"
    // and 12 as "12".
    std::snprintf(buf, sizeof buf, "%.10g", v);
    return buf;
}

std::string channelList(const std::vector<std::string>& names, std::size_t time) {
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The time column is left out of the list, and a log with no other column reads "none".
        if (i == time) continue;
        out += (out.empty() ? "'" : ", '") + names[i] + "'";
    }
    return out.empty() ? "none" : out;
}

}  // namespace

std::vector<std::string> logChannelNames(const std::filesystem::path& file) {
    datafile::DelimitedTable table(file, "Time", "log");
    return table.names();
}

TrackLog readTrackLog(const std::filesystem::path& file, const std::vector<std::string>& channels) {
    datafile::DelimitedTable table(file, "Time", "log");
    const std::string name = "The log '" + file.string() + "'";
    const std::size_t time = *table.find("Time");
    const std::vector<std::string>& names = table.names();
    // keep holds the Time column first, then each requested channel's column in request order, so
    // columns[0] is time and columns[k] belongs to log.channels[k-1].
    std::vector<std::size_t> keep{time};
    for (const std::string& c : channels) {
        const std::optional<std::size_t> at = table.find(c);
        if (!at) {
            throw Error(name + " has no channel '" + c + "'; its channels are " +
                        channelList(names, time) + ".");
        }
        if (*at == time) throw Error("'" + c + "' is the log's time, not a damper position channel.");
        keep.push_back(*at);
    }
    // Units from the units row: time in s or ms, positions in mm, m or in (mm without one).
    const std::vector<std::string>& units = table.units();
    const std::string unitRow = "row " + std::to_string(table.headerLine() + 1);
    double timeScale = 1;
    // With no units row the time is taken as seconds and left unscaled.
    if (!units.empty()) {
        const std::string u = bare(units[time]);
        if (u == "ms") {
            timeScale = 0.001;
        } else if (!(u.empty() || u == "s" || u == "sec")) {
            throw Error(name + ", " + unitRow + ", column '" + names[time] + "': the time unit '" +
                        units[time] + "' is not s or ms.");
        }
    }
    TrackLog log;
    log.file = file;
    log.names = names;
    std::vector<double> scale;
    for (std::size_t k = 1; k < keep.size(); ++k) {
        LoggedChannel ch;
        ch.name = names[keep[k]];
        const std::string u = units.empty() ? std::string() : bare(units[keep[k]]);
        // Millimetres by default: 0.001 turns mm into metres, "m" keeps 1, and inches use
        // kMetresPerInch, so every channel ends up in metres.
        double s = 0.001;
        ch.unit = "mm";
        if (u == "m") {
            s = 1;
            ch.unit = "m";
        } else if (u == "in" || u == "inch" || u == "inches") {
            s = model::kMetresPerInch;
            ch.unit = "in";
        } else if (!(u.empty() || u == "mm")) {
            throw Error(name + ", " + unitRow + ", column '" + ch.name + "': the unit '" +
                        units[keep[k]] + "' is not a position unit (mm, m or in).");
        }
        scale.push_back(s);
        log.channels.push_back(std::move(ch));
    }
    std::vector<std::vector<double>> columns = table.read(keep, 0);
    // Counts the time samples; a log of two samples is refused here.
    if (columns[0].size() < 3) {
        throw Error(name + " holds " + std::to_string(columns[0].size()) +
                    " samples; velocities need at least three.");
    }
    log.time = std::move(columns[0]);
    if (timeScale != 1) {
        for (double& t : log.time) t *= timeScale;
    }
    for (std::size_t k = 1; k < columns.size(); ++k) {
        std::vector<double>& x = columns[k];
        if (scale[k - 1] != 1) {
            for (double& v : x) v *= scale[k - 1];
        }
        // Positions and time are already in metres and seconds, so each velocity comes out in m/s
        // whatever units the file used.
        model::centralVelocityInPlace(log.time, x);
        log.channels[k - 1].velocity = std::move(x);
    }
    return log;
}

SampleRange windowRange(const TrackLog& log, std::optional<double> from, std::optional<double> to) {
    const std::vector<double>& t = log.time;
    if (t.empty()) throw Error("The log holds no samples.");
    // lower_bound finds the first sample at or after from and upper_bound the first sample after
    // to, so both ends are inclusive: with times 0,1,2,3, from 1 and to 2 give first 1 and last 3.
    const auto first = from ? std::lower_bound(t.begin(), t.end(), *from) : t.begin();
    const auto last = to ? std::upper_bound(t.begin(), t.end(), *to) : t.end();
    // An empty window, including one where from lies after to, throws; the message prints an open
    // end as the log's first or last time.
    if (first >= last) {
        throw Error("No sample of the log lies between " + (from ? num(*from) : num(t.front())) +
                    " s and " + (to ? num(*to) : num(t.back())) + " s; the log runs from " +
                    num(t.front()) + " s to " + num(t.back()) + " s.");
    }
    return {static_cast<std::size_t>(first - t.begin()), static_cast<std::size_t>(last - t.begin())};
}

double velocityScale(bool invert, model::Units units) {
    // The sign is -1 when invert is set; US multiplies by kUsVelocityFactor, SI by 1, so SI
    // without invert gives 1.
    return (invert ? -1.0 : 1.0) * (units == model::Units::US ? model::kUsVelocityFactor : 1.0);
}

WindowedVelocity windowedVelocity(const TrackLog& log, std::size_t channel,
                                  std::optional<double> from, std::optional<double> to,
                                  bool invert, model::Units units) {
    if (channel >= log.channels.size()) throw Error("The log holds no such channel.");
    const std::vector<double>& v = log.channels[channel].velocity;
    const double factor = velocityScale(invert, units);
    const SampleRange r = windowRange(log, from, to);
    WindowedVelocity out;
    const auto at = [](std::size_t i) { return static_cast<std::ptrdiff_t>(i); };
    out.time.assign(log.time.begin() + at(r.first), log.time.begin() + at(r.last));
    out.velocity.resize(r.last - r.first);
    // The whole-file velocities are indexed directly, so the window only selects and scales
    // samples and never recomputes a derivative at its edges.
    for (std::size_t i = r.first; i < r.last; ++i) out.velocity[i - r.first] = v[i] * factor;
    return out;
}

}  // namespace kelmodex::core

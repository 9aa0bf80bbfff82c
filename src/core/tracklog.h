// A data logger's export read for the damper velocities of chosen channels, and the track data
// the program holds: the log, the four corners' channels and the histogram settings.
#pragma once

#include <any>
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "model/trackdata.h"
#include "model/units.h"

namespace kelmodex::core {

// One damper position channel of a log, as velocity in m/s, positive when the position rises.
struct LoggedChannel {
    std::string name;
    std::string unit;  // "mm", "m" or "in" as read (mm without a units row)
    std::vector<double> velocity;
};

struct TrackLog {
    std::filesystem::path file;
    std::vector<std::string> names;  // every column of the header row
    std::vector<double> time;        // seconds, strictly rising
    std::vector<LoggedChannel> channels;  // the channels asked for, in that order
};

// Reads file keeping only the Time column and the channels named (each must be a column other
// than Time). Position units mm, m or in (no units row: mm), time s or ms. Throws
// kelmodex::Error with one message naming the row and column: no Time column, time not rising
// strictly, text, NaN or inf in a number cell, a short row, fewer than three samples, an
// unknown channel or unit, a binary or UTF-16 file.
TrackLog readTrackLog(const std::filesystem::path& file, const std::vector<std::string>& channels);

// The header row's channel names only (the file is read up to its units row).
std::vector<std::string> logChannelNames(const std::filesystem::path& file);

// The samples of a channel in the time window [from, to] (inclusive, either open), in the
// units' velocity unit, negated when invert: velocities are computed on the whole file first.
// Throws kelmodex::Error when no sample lies in the window.
// The samples first..last-1 of the log in that window, without a copy.
struct SampleRange {
    std::size_t first = 0, last = 0;
};
SampleRange windowRange(const TrackLog& log, std::optional<double> from, std::optional<double> to);
// The velocity factor of a channel read in units: the US factor, negated when invert.
double velocityScale(bool invert, model::Units units);

struct WindowedVelocity {
    std::vector<double> velocity, time;
};
WindowedVelocity windowedVelocity(const TrackLog& log, std::size_t channel,
                                  std::optional<double> from, std::optional<double> to,
                                  bool invert, model::Units units);

// What the program holds of the track: the log read, which of its channels serves each corner
// (LF, RF, LR, RR), the corner the chart shows and the settings of the track window. Each unit
// system keeps its own histogram settings, so the unit switch needs no conversion.
struct TrackData {
    std::optional<TrackLog> log;
    std::array<std::string, 4> cornerChannels;  // empty: none
    int chartCorner = 0;                         // 0..3
    bool showOnChart = false;
    bool invert = false;
    std::optional<double> from, to;  // seconds
    model::HistogramSettings si = model::defaultHistogramSettings(model::Units::SI);
    model::HistogramSettings us = model::defaultHistogramSettings(model::Units::US);
    model::HistogramSettings& settings(model::Units u) { return u == model::Units::SI ? si : us; }
    const model::HistogramSettings& settings(model::Units u) const {
        return u == model::Units::SI ? si : us;
    }
    int trackWindow = 0;  // the "Track data" window's figure (0: none open)
    // The chart's histogram and what it was computed from, kept by the chart's redraw so that
    // a redraw recomputes it only when the log, corner, window, Invert, units or settings change.
    std::any chartHistogram;
};

}  // namespace kelmodex::core

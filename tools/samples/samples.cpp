// The sample curve files of the curve-file folder, from computed dampers.
#include "samples.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>

#include "app/headless.h"
#include "files/damperfile.h"
#include "files/exportblock.h"
#include "model/dynosim.h"
#include "model/synthesis.h"
#include "platform/datafile/matfile.h"
#include "platform/error.h"
#include "synthesis/view.h"
#include "tracksample.h"

namespace kelmodex::samples {

namespace fs = std::filesystem;

namespace {

struct Setup {
    const char* compressionValve;
    const char* lsc;
    const char* hsc;
    const char* reboundValve;
    const char* lsr;
    const char* hsr;
    const char* motionratio;
    const char* internalshaft;
    const char* externalshaft;
    const char* piston;
};

// A front damper of a small formula car and a stiffer rear one.
constexpr Setup kFront = {"D30", "10", "20", "L45", "5", "12", "1.5", "0", "12", "40"};
constexpr Setup kRear = {"D35", "14", "25", "L60", "8", "18", "1.2", "0", "14", "46"};

// The program on the data folder; a set-up is built by item names from the lists the main
// window was built with, and computed as Plot computes it.
class Program {
  public:
    explicit Program(const fs::path& dataDir) {
        app::startHeadless(app_, services_, dataDir);
    }

    void setUp(const Setup& s) {
        const model::ItemLists& lists = app_.state.popups;
        setup_.compressionValve = choose(lists.compressionValves, "CompressionValve", s.compressionValve);
        setup_.lsc = choose(lists.lsc, "LSC", s.lsc);
        setup_.hsc = choose(lists.hsc, "HSC", s.hsc);
        setup_.reboundValve = choose(lists.reboundValves, "ReboundValve", s.reboundValve);
        setup_.lsr = choose(lists.lsr, "LSR", s.lsr);
        setup_.hsr = choose(lists.hsr, "HSR", s.hsr);
        setup_.motionRatio = s.motionratio;
        setup_.internalShaft = s.internalshaft;
        setup_.externalShaft = s.externalshaft;
        setup_.piston = s.piston;
        setup_.units = model::Units::US;  // the start-up units
    }

    // The damper set up now, computed as curve 1.
    core::OverlayRecord compute() {
        app_.state.counter = 1;
        if (!synthesis::storeCurve(app_, setup_)) throw Error("no curve slot for the sample");
        return app_.state.plotdata.at(0);
    }

    datafile::NamedValues damperFile() const { return files::damperVariables(setup_); }

  private:
    static core::Choice choose(const std::vector<std::string>& items, const std::string& tag,
                               const std::string& item) {
        const auto it = std::find(items.begin(), items.end(), item);
        if (it == items.end()) throw Error("the pop-up " + tag + " has no item " + item);
        return core::choiceOf(items, static_cast<double>(it - items.begin() + 1));
    }

    graphics::ScriptedServices services_;
    core::App app_;
    core::Setup setup_;
};

void writeText(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) throw Error("cannot write " + file.string());
}

// Force at velocity v, linearly between the samples around it (the curve's
// velocities rise with the sample number).
double forceAt(const std::vector<double>& vel, const std::vector<double>& force, double v) {
    for (std::size_t i = 1; i < vel.size(); ++i) {
        if (vel[i] >= v) {
            const double t = (v - vel[i - 1]) / (vel[i] - vel[i - 1]);
            return force[i - 1] + t * (force[i] - force[i - 1]);
        }
    }
    throw Error("the sample curve does not reach " + std::to_string(v));
}

// The import file: the export's table of the front damper in US units,
// without the block's header lines.
std::string importFile(const core::OverlayRecord& r) {
    const std::string block =
        files::exportBlock(r, model::kUsVelocityFactor, model::kUsForceDivisor, true);
    std::size_t start = 0;
    for (int line = 0; line < 4; ++line) start = block.find('\n', start) + 1;
    return block.substr(start);
}

// A Roehrig text export of the rear damper in inches/s and lbs: header lines,
// the zero row, then a row every half inch per second, compression velocity
// negative as the dynamometer writes it.
std::string roehrigFile(const core::OverlayRecord& r) {
    const auto& units = model::unitFactors(false);
    const auto cvel =
        model::displayVelocity(r.cmpvelocity, units.velocity, *r.compscale, *r.motionratio);
    const auto cforce =
        model::displayForce(r.cmpforce, *r.compscale, units.force, *r.gasforce, *r.motionratio);
    const auto rvel =
        model::displayVelocity(r.rebvelocity, units.velocity, *r.rebscale, *r.motionratio);
    const auto rforce =
        model::displayForce(r.rebforce, *r.rebscale, units.force, *r.gasforce, *r.motionratio);
    std::string out =
        "Roehrig Engineering shock dynamometer - data export\r\n"
        "Shock: rear (sample)  Test: continuous velocity sweep\r\n"
        "Units: in/sec, lbs\r\n"
        "Comp Velocity, Comp Force, Reb Velocity, Reb Force\r\n"
        "0, 0, 0, 0\r\n";
    char row[128];
    for (int step = 1; step <= 20; ++step) {
        const double v = 0.5 * step;
        std::snprintf(row, sizeof row, "%.2f, %.1f, %.2f, %.1f\r\n", -v, forceAt(cvel, cforce, v),
                      v, forceAt(rvel, rforce, v));
        out += row;
    }
    return out;
}

// The damper as the chart draws it in SI units: velocity and force at the wheel.
CornerDamper cornerDamper(const core::OverlayRecord& r) {
    const auto& si = model::unitFactors(true);
    CornerDamper d;
    d.compression.velocity =
        model::displayVelocity(r.cmpvelocity, si.velocity, *r.compscale, *r.motionratio);
    d.compression.force =
        model::displayForce(r.cmpforce, *r.compscale, si.force, *r.gasforce, *r.motionratio);
    d.rebound.velocity =
        model::displayVelocity(r.rebvelocity, si.velocity, *r.rebscale, *r.motionratio);
    d.rebound.force =
        model::displayForce(r.rebforce, *r.rebscale, si.force, *r.gasforce, *r.motionratio);
    d.motionRatio = *r.motionratio;
    return d;
}

// A raw crank-dynamometer run of the rear damper: its chart curve in SI (the force at zero
// velocity taken off each branch) as the damping law, a sweep of eight speeds from 0.25 to
// 20 inches/s (short strokes at the slow speeds, as a crank dynamometer is set up to keep the
// file short), a settling cycle and three whole cycles each, 180 N of gas, 15 N of seal
// friction, a compressibility lag of 1.5 ms that opens the loops, 3 N of noise, 2 kHz
// sampling, a temperature creeping up as the damper warms. Written in mm and N.
std::string dynoRunSample(const CornerDamper& d) {
    model::DynoSimulation sim;
    const double inch = model::kMetresPerInch;
    for (int i = 0; i < 8; ++i) sim.speeds.push_back(0.25 * inch * std::pow(20.0 / 0.25, i / 7.0));
    sim.strokes = {0.25 * inch, 0.25 * inch, 0.25 * inch, 0.25 * inch, 0.25 * inch, inch, inch, inch};
    sim.centre = 0.025;
    sim.cycles = 3;
    sim.sampleRate = 2000;
    sim.gas = 180;
    sim.friction = 15;
    sim.lag = 0.0015;
    sim.noise = 3;
    sim.seed = 20240917;
    const model::CurveBranch c = d.compression, r = d.rebound;
    const double c0 = model::branchForce(c, 0), r0 = model::branchForce(r, 0);
    sim.law = [c, r, c0, r0](double v) {
        return v >= 0 ? model::branchForce(c, v) - c0 : model::branchForce(r, -v) - r0;
    };
    model::RawRun run = model::simulateDynoRun(sim).run;
    const double end = run.time.back();
    for (double t : run.time) run.temperature.push_back(std::round((32 + 6 * t / end) * 10) / 10);
    std::string text = "Test: rear damper (sample), velocity sweep 0.25-20 in/s\n";
    return text + model::formatDynoRun(run, false, ',');
}

}  // namespace

const std::vector<std::string>& sampleFileNames() {
    static const std::vector<std::string> names = {"import_sample.txt", "roehrig_sample.txt",
                                                   "damper_front.mat", "damper_rear.mat",
                                                   "track_sample.csv", "sample_dyno_run.csv"};
    return names;
}

void writeSamples(const fs::path& dataDir, const fs::path& folder) {
    Program program(dataDir);
    program.setUp(kFront);
    const core::OverlayRecord front = program.compute();
    const datafile::NamedValues frontFile = program.damperFile();
    program.setUp(kRear);
    const core::OverlayRecord rear = program.compute();
    const datafile::NamedValues rearFile = program.damperFile();

    writeText(folder / "import_sample.txt", importFile(front));
    writeText(folder / "roehrig_sample.txt", roehrigFile(rear));
    datafile::writeVariables(folder / "damper_front.mat", frontFile);
    datafile::writeVariables(folder / "damper_rear.mat", rearFile);
    writeText(folder / "track_sample.csv", trackSampleLog(cornerDamper(front), cornerDamper(rear)));
    writeText(folder / "sample_dyno_run.csv", dynoRunSample(cornerDamper(rear)));
}

}  // namespace kelmodex::samples

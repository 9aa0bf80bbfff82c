// Not-a-knot cubic spline interpolation: fit once, evaluate many points cheaply.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace kelmodex::model {

// Cubic spline with not-a-knot end conditions (two points: the line; three: the parabola).
// Sites are sorted ascending with their values; repeated sites throw std::invalid_argument
// with a message naming the repeated value; fewer than 2 sites throw too. Evaluation outside
// the sites extends the polynomial of the nearest end piece.
class Spline {
  public:
    Spline(std::vector<double> sites, std::vector<double> values);

    // Fits again to new data as the constructor does, bit for bit, reusing this spline's
    // storage (a loop of fits then allocates nothing once its storage has grown).
    void fit(const std::vector<double>& sites, const std::vector<double>& values);

    double operator()(double x) const;
    // Walks the pieces with a moving index, so sorted points cost O(sites + points).
    std::vector<double> operator()(const std::vector<double>& xs) const;

    // Evaluates at every xs into out (resized), as operator() does, reusing out's storage.
    void evaluate(const std::vector<double>& xs, std::vector<double>& out) const;

    // evaluate(xs, *outs[k]) for every spline k, bit for bit, faster for many splines with
    // about one point per piece. Every spline must have been fitted.
    static void evaluateMany(const std::vector<const Spline*>& splines,
                             const std::vector<double>& xs,
                             const std::vector<std::vector<double>*>& outs);

    // An empty spline: no pieces, not to be evaluated; fitMany fills it.
    Spline() = default;

    // Storage that repeated batches of fits reuse: the splines, whether each was fitted, and
    // the elimination's scratch.
    struct Batch {
        std::vector<Spline> fits;
        std::vector<char> fitted;
        std::vector<double> scratch;
    };
    // batch.fits[k] = Spline(sites[k], values[k]) for every k, bit for bit; batch.fitted[k] is
    // 0 where that constructor throws. Splines with the same number of sites are fitted side
    // by side, which lets the processor overlap their elimination chains. The site vectors are
    // taken (each is left holding storage to reuse).
    static void fitMany(std::vector<std::vector<double>>& sites,
                        const std::vector<std::vector<double>>& values, Batch& batch);

  private:
    // Piece j covers [breaks_[j], breaks_[j+1]) in local t = x - breaks_[j]:
    // value = ((c3 t + c2) t + c1) t + c0, coefficients stored as coefs_[4j..4j+3] = c3,c2,c1,c0.
    std::size_t pieceOf(double x) const;
    std::size_t advance(std::size_t hint, double x) const;
    double evaluate(std::size_t piece, double x) const;

    std::vector<double> breaks_;
    std::vector<double> coefs_;
};

}  // namespace kelmodex::model

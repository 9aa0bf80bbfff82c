// Not-a-knot cubic spline interpolation: fit once, evaluate many points cheaply.
#pragma once

#include <cstddef>
#include <vector>

namespace kelmodex::model {

// Cubic spline with not-a-knot end conditions (two points: the line; three: the parabola).
// Sites are sorted ascending with their values; repeated sites throw std::invalid_argument
// with a message naming the repeated value; fewer than 2 sites throw too. Evaluation outside
// the sites extends the polynomial of the nearest end piece.
class Spline {
  public:
    Spline(std::vector<double> sites, std::vector<double> values);

    double operator()(double x) const;
    // Walks the pieces with a moving index, so sorted points cost O(sites + points).
    std::vector<double> operator()(const std::vector<double>& xs) const;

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

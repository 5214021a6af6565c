#pragma once
// Removes the slow baseline drift from a window of PPG: a least-squares polynomial fit
// (normal equations, Gaussian elimination with partial pivoting) on the abscissae 1..N, and
// the residuals rounded to four decimals. High degrees make the normal matrix very
// ill-conditioned, so every sum runs in the fixed order below; a different order gives
// different residuals.

#include <vector>

class PolynomialDetrendProcessor {
 public:
  using Matrix = std::vector<std::vector<double>>;  // row-major list of rows

  // Fits the first `windowSize` values of `data` with a polynomial of `degree`; residuals
  // are appended to `detrendedData` (normally passed empty).
  PolynomialDetrendProcessor(std::vector<double> data, int windowSize, int degree,
                             std::vector<double> detrendedData = {});

  // Appends windowSize residuals and returns the whole output list. Throws std::out_of_range
  // (appending nothing) when data holds fewer than windowSize values or windowSize or
  // degree is negative. A singular fit (degree >= windowSize) gives NaN residuals.
  const std::vector<double>& process();

  const std::vector<double>& data() const { return data_; }
  int windowSize() const { return windowSize_; }
  int degree() const { return degree_; }
  const std::vector<double>& detrendedData() const { return detrendedData_; }

  // The building blocks, each a plain function on row-major matrices; sums run from
  // index 0 upward starting at 0.0.
  static Matrix _transpose(const Matrix& m);
  static Matrix _matrixMultiply(const Matrix& a, const Matrix& b);
  static std::vector<double> _matrixVectorMultiply(const Matrix& m, const std::vector<double>& v);
  // Solves A c = b; A and b are changed in place. No test for singularity: a zero pivot
  // gives infinite or NaN coefficients.
  static std::vector<double> _gaussianElimination(Matrix& a, std::vector<double>& b);

 private:
  std::vector<double> data_;
  int windowSize_;
  int degree_;
  std::vector<double> detrendedData_;
};

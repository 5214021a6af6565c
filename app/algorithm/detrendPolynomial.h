#pragma once
// Removes the slow baseline drift from a window of PPG: a least-squares polynomial fit
// (normal equations, Gaussian elimination with partial pivoting) on the abscissae 1..N, and
// the residuals rounded to four decimals. High degrees make the normal matrix very
// ill-conditioned, so every sum runs in the fixed order below; a different order gives
// different residuals.

#include <cstddef>
#include <initializer_list>
#include <vector>

class PolynomialDetrendProcessor {
 public:
  // A dense row-major matrix in one block; m[r][c] reads and writes entry (r, c).
  class Matrix {
   public:
    Matrix() = default;
    Matrix(std::size_t rows, std::size_t cols, double fill = 0.0)
        : rows_(rows), cols_(cols), data_(rows * cols, fill) {}
    Matrix(std::initializer_list<std::initializer_list<double>> rows);

    std::size_t rows() const { return rows_; }
    std::size_t cols() const { return cols_; }
    double* operator[](std::size_t r) { return data_.data() + r * cols_; }
    const double* operator[](std::size_t r) const { return data_.data() + r * cols_; }
    void swapRows(std::size_t a, std::size_t b);

    bool operator==(const Matrix&) const = default;

   private:
    std::size_t rows_ = 0;
    std::size_t cols_ = 0;
    std::vector<double> data_;
  };

  // Fits the first `windowSize` values of `data` with a polynomial of `degree`; residuals
  // are appended to `detrendedData` (normally passed empty).
  PolynomialDetrendProcessor(std::vector<double> data, int windowSize, int degree,
                             std::vector<double> detrendedData = {});

  // Appends windowSize residuals and returns the whole output list. Throws std::out_of_range
  // (appending nothing) when data holds fewer than windowSize values or windowSize or
  // degree is negative. An exactly singular fit gives NaN residuals; one singular only in
  // theory (degree >= windowSize) usually leaves tiny pivots and meaningless residuals.
  const std::vector<double>& process();

  const std::vector<double>& data() const { return data_; }
  int windowSize() const { return windowSize_; }
  int degree() const { return degree_; }
  const std::vector<double>& detrendedData() const { return detrendedData_; }

  // The building blocks; every sum runs from index 0 upward starting at 0.0. Operands of
  // mismatched sizes throw std::invalid_argument.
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

#include "algorithm/detrendPolynomial.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <utility>

#include "algorithm/decimal.h"

namespace {

// x^e as the fit defines it: exact products up to the cube, the library power above.
double power(double x, int e) {
  switch (e) {
    case 0:
      return 1.0;
    case 1:
      return x;
    case 2:
      return x * x;
    case 3:
      return x * x * x;
    default:
      return std::pow(x, e);
  }
}

// The powers of the abscissae 1..kMaxX up to kMaxPower, computed once by power() itself:
// the library power function costs more than all the rest of a fit at the usual degrees.
constexpr int kMaxX = 100;
constexpr int kMaxPower = 25;

const std::vector<double>& powerTable() {
  static const std::vector<double> table = [] {
    std::vector<double> t(static_cast<std::size_t>(kMaxX + 1) * (kMaxPower + 1));
    for (int x = 1; x <= kMaxX; ++x) {
      for (int e = 0; e <= kMaxPower; ++e) {
        t[static_cast<std::size_t>(x * (kMaxPower + 1) + e)] = power(x, e);
      }
    }
    return t;
  }();
  return table;
}

// Row i of the design matrix: the powers 0..degree of x = i + 1.
void powersOf(std::size_t i, std::size_t cols, double* out) {
  const int x = static_cast<int>(i) + 1;
  if (x <= kMaxX && cols <= kMaxPower + 1) {
    const double* row = powerTable().data() + static_cast<std::size_t>(x * (kMaxPower + 1));
    std::copy(row, row + cols, out);
  } else {
    for (std::size_t j = 0; j < cols; ++j) out[j] = power(x, static_cast<int>(j));
  }
}

}  // namespace

PolynomialDetrendProcessor::Matrix::Matrix(
    std::initializer_list<std::initializer_list<double>> rows)
    : rows_(rows.size()), cols_(rows.size() == 0 ? 0 : rows.begin()->size()) {
  data_.reserve(rows_ * cols_);
  for (const auto& row : rows) {
    if (row.size() != cols_) throw std::invalid_argument("matrix rows of different lengths");
    data_.insert(data_.end(), row.begin(), row.end());
  }
}

void PolynomialDetrendProcessor::Matrix::swapRows(std::size_t a, std::size_t b) {
  if (a == b) return;
  std::swap_ranges((*this)[a], (*this)[a] + cols_, (*this)[b]);
}

PolynomialDetrendProcessor::PolynomialDetrendProcessor(std::vector<double> data, int windowSize,
                                                       int degree,
                                                       std::vector<double> detrendedData)
    : data_(std::move(data)),
      windowSize_(windowSize),
      degree_(degree),
      detrendedData_(std::move(detrendedData)) {}

const std::vector<double>& PolynomialDetrendProcessor::process() {
  if (windowSize_ < 0 || degree_ < 0) {
    throw std::out_of_range("detrend: negative window size or degree");
  }
  const auto n = static_cast<std::size_t>(windowSize_);
  if (data_.size() < n) {
    throw std::out_of_range("detrend: " + std::to_string(data_.size()) +
                            " values for a window of " + std::to_string(n));
  }
  const auto cols = static_cast<std::size_t>(degree_) + 1;

  // The powers are kept with the design matrix and reused for the fitted values: they are
  // the same numbers the fit computes twice.
  Matrix x(n, cols);
  for (std::size_t i = 0; i < n; ++i) powersOf(i, cols, x[i]);
  const std::vector<double> y(data_.begin(), data_.begin() + static_cast<std::ptrdiff_t>(n));
  const Matrix xt = _transpose(x);
  Matrix a = _matrixMultiply(xt, x);
  std::vector<double> b = _matrixVectorMultiply(xt, y);
  const std::vector<double> c = _gaussianElimination(a, b);

  detrendedData_.reserve(detrendedData_.size() + n);
  for (std::size_t i = 0; i < n; ++i) {
    const double* powers = x[i];
    double fitted = 0.0;
    for (std::size_t j = 0; j < cols; ++j) fitted += c[j] * powers[j];
    detrendedData_.push_back(decimal::roundTo(y[i] - fitted, 4));
  }
  return detrendedData_;
}

PolynomialDetrendProcessor::Matrix PolynomialDetrendProcessor::_transpose(const Matrix& m) {
  Matrix t(m.cols(), m.rows());
  for (std::size_t r = 0; r < m.rows(); ++r) {
    for (std::size_t c = 0; c < m.cols(); ++c) t[c][r] = m[r][c];
  }
  return t;
}

PolynomialDetrendProcessor::Matrix PolynomialDetrendProcessor::_matrixMultiply(const Matrix& a,
                                                                               const Matrix& b) {
  if (a.cols() != b.rows()) throw std::invalid_argument("matrix sizes do not match");
  const std::size_t cols = b.cols();
  Matrix out(a.rows(), cols, 0.0);
  // k runs outside s so each out[r][s] still sums k = 0, 1, ... in order, while the s loop
  // holds independent sums that can run side by side.
  for (std::size_t r = 0; r < a.rows(); ++r) {
    double* o = out[r];
    const double* ar = a[r];
    for (std::size_t k = 0; k < a.cols(); ++k) {
      const double ark = ar[k];
      const double* bk = b[k];
      for (std::size_t s = 0; s < cols; ++s) o[s] += ark * bk[s];
    }
  }
  return out;
}

std::vector<double> PolynomialDetrendProcessor::_matrixVectorMultiply(
    const Matrix& m, const std::vector<double>& v) {
  if (m.cols() != v.size()) throw std::invalid_argument("matrix and vector sizes do not match");
  std::vector<double> out(m.rows(), 0.0);
  for (std::size_t r = 0; r < m.rows(); ++r) {
    const double* row = m[r];
    double sum = 0.0;
    for (std::size_t k = 0; k < v.size(); ++k) sum += row[k] * v[k];
    out[r] = sum;
  }
  return out;
}

std::vector<double> PolynomialDetrendProcessor::_gaussianElimination(Matrix& a,
                                                                     std::vector<double>& b) {
  const std::size_t n = a.rows();
  if (a.cols() != n || b.size() != n) throw std::invalid_argument("system sizes do not match");
  for (std::size_t i = 0; i < n; ++i) {
    // Partial pivoting: the first of equally large candidates wins.
    std::size_t pivot = i;
    double largest = std::fabs(a[i][i]);
    for (std::size_t r = i + 1; r < n; ++r) {
      const double v = std::fabs(a[r][i]);
      if (v > largest) {
        largest = v;
        pivot = r;
      }
    }
    a.swapRows(i, pivot);
    std::swap(b[i], b[pivot]);
    const double* ai = a[i];
    for (std::size_t j = i + 1; j < n; ++j) {
      double* aj = a[j];
      const double g = aj[i] / ai[i];
      b[j] = b[j] - g * b[i];
      for (std::size_t k = i; k < n; ++k) aj[k] = aj[k] - g * ai[k];
    }
  }
  std::vector<double> c(n, 0.0);
  for (std::size_t i = n; i-- > 0;) {
    const double* ai = a[i];
    double s = 0.0;
    for (std::size_t k = i + 1; k < n; ++k) s += ai[k] * c[k];
    c[i] = (b[i] - s) / ai[i];
  }
  return c;
}

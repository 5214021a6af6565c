#include "algorithm/detrendPolynomial.h"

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

}  // namespace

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
  Matrix x(n, std::vector<double>(cols));
  std::vector<double> y(data_.begin(), data_.begin() + static_cast<std::ptrdiff_t>(n));
  for (std::size_t i = 0; i < n; ++i) {
    const double xi = static_cast<double>(i + 1);
    for (std::size_t j = 0; j < cols; ++j) x[i][j] = power(xi, static_cast<int>(j));
  }
  const Matrix xt = _transpose(x);
  Matrix a = _matrixMultiply(xt, x);
  std::vector<double> b = _matrixVectorMultiply(xt, y);
  const std::vector<double> c = _gaussianElimination(a, b);

  detrendedData_.reserve(detrendedData_.size() + n);
  for (std::size_t i = 0; i < n; ++i) {
    double fitted = 0.0;
    for (std::size_t j = 0; j < cols; ++j) fitted += c[j] * x[i][j];
    detrendedData_.push_back(decimal::roundTo(y[i] - fitted, 4));
  }
  return detrendedData_;
}

PolynomialDetrendProcessor::Matrix PolynomialDetrendProcessor::_transpose(const Matrix& m) {
  if (m.empty()) return {};
  const std::size_t rows = m.size();
  const std::size_t cols = m[0].size();
  Matrix t(cols, std::vector<double>(rows));
  for (std::size_t r = 0; r < rows; ++r) {
    for (std::size_t c = 0; c < cols; ++c) t[c][r] = m[r][c];
  }
  return t;
}

PolynomialDetrendProcessor::Matrix PolynomialDetrendProcessor::_matrixMultiply(const Matrix& a,
                                                                               const Matrix& b) {
  const std::size_t rows = a.size();
  const std::size_t inner = b.size();
  const std::size_t cols = b.empty() ? 0 : b[0].size();
  Matrix out(rows, std::vector<double>(cols, 0.0));
  // k runs outermost within a row so each out[r][s] still sums k = 0, 1, ... in order,
  // while the s loop has independent sums the compiler may run side by side.
  for (std::size_t r = 0; r < rows; ++r) {
    double* o = out[r].data();
    for (std::size_t k = 0; k < inner; ++k) {
      const double ark = a[r][k];
      const double* bk = b[k].data();
      for (std::size_t s = 0; s < cols; ++s) o[s] += ark * bk[s];
    }
  }
  return out;
}

std::vector<double> PolynomialDetrendProcessor::_matrixVectorMultiply(
    const Matrix& m, const std::vector<double>& v) {
  std::vector<double> out(m.size(), 0.0);
  for (std::size_t r = 0; r < m.size(); ++r) {
    double sum = 0.0;
    for (std::size_t k = 0; k < v.size(); ++k) sum += m[r][k] * v[k];
    out[r] = sum;
  }
  return out;
}

std::vector<double> PolynomialDetrendProcessor::_gaussianElimination(Matrix& a,
                                                                     std::vector<double>& b) {
  const std::size_t n = a.size();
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
    std::swap(a[i], a[pivot]);
    std::swap(b[i], b[pivot]);
    for (std::size_t j = i + 1; j < n; ++j) {
      const double g = a[j][i] / a[i][i];
      b[j] = b[j] - g * b[i];
      for (std::size_t k = i; k < n; ++k) a[j][k] = a[j][k] - g * a[i][k];
    }
  }
  std::vector<double> c(n, 0.0);
  for (std::size_t i = n; i-- > 0;) {
    double s = 0.0;
    for (std::size_t k = i + 1; k < n; ++k) s += a[i][k] * c[k];
    c[i] = (b[i] - s) / a[i][i];
  }
  return c;
}

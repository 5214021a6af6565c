// The experiment calls' judging of the server's answer, fed from bytes: the first byte says
// whether the server answered and how the call failed, the next two give the status, the rest
// is the body. Whatever comes, the result follows the calls' rules: the list or the new
// experiment only from a 200, nullopt only after a 401, "network" only without an answer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/diag.h"
#include "dataSource/exp_answers.h"
#include "dataSource/server_error.h"

namespace {

template <class Judge>
void check(const HttpResponse& r, Judge judge) {
  try {
    const auto result = judge(r);
    if (!r.hasAnswer) std::abort();
    if (!result && r.status != 401) std::abort();
    if (result && r.status == 401) std::abort();
    if (result && !result->isEmpty() && r.status != 200) std::abort();
  } catch (const ServerError& e) {
    if (r.hasAnswer || e.message() != QLatin1String("network")) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = [] {
    setDiagSink([](const QString&) {});
    return true;
  }();
  (void)quiet;
  if (size < 3) return 0;
  HttpResponse r;
  r.hasAnswer = (data[0] & 1) != 0;
  r.error =
      static_cast<HttpErrorKind>((data[0] >> 1) % (static_cast<int>(HttpErrorKind::Unknown) + 1));
  r.status = (data[1] | data[2] << 8) % 600;
  r.body = QByteArray(reinterpret_cast<const char*>(data + 3), static_cast<qsizetype>(size - 3));
  check(r, expListAnswer);
  check(r, newExpAnswer);
  if (r.hasAnswer && r.status == 200) {
    // Every experiment of a list answer gives its labels.
    if (const auto list = expListAnswer(r)) {
      for (const Experiments& e : *list) e.labels();
    }
  }
  return 0;
}

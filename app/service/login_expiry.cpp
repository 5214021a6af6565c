/*
 * Keeps one process-wide handler and a counter; each request increments the counter, then calls
 * any installed handler.
 */
#include "service/login_expiry.h"

namespace loginExpiry {
namespace {
Handler& handler() {
  static Handler h;
  return h;
}
int g_count = 0;
}  // namespace

void setHandler(Handler h) {
  handler() = std::move(h);
}

void request() {
  ++g_count;
  if (handler()) handler()();
}

int requestCount() {
  return g_count;
}

}  // namespace loginExpiry

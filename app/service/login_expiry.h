#pragma once
// The data layer cannot show dialogs: when a refresh token is refused it asks for the
// "로그인 만료" dialog through this hook, which the screens install.

#include <functional>

namespace loginExpiry {

using Handler = std::function<void()>;

// The screens install the handler that shows the dialog (and, on "확인", returns to a fresh
// sign-in screen). An empty function removes it.
void setHandler(Handler handler);
// Called by the data layer; without a handler only the request count changes.
void request();
// How many times the dialog was requested in this process (tests).
int requestCount();

}  // namespace loginExpiry

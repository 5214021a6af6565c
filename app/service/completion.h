#pragma once
// A one-shot result that a coroutine can co_await and a callback completes later (a key-store
// job, a network reply). Completing before anyone waits is fine: the waiter then does not
// suspend.

#include <coroutine>
#include <memory>
#include <optional>
#include <utility>

template <class T>
class Completion {
  // Declared first: the awaiter below names it.
  struct State {
    std::optional<T> value;
    std::coroutine_handle<> waiter;
  };

 public:
  Completion() : state_(std::make_shared<State>()) {}

  bool isDone() const { return state_->value.has_value(); }
  // Stores the value and resumes the waiting coroutine, if any. Later calls are ignored.
  void complete(T value) const {
    if (state_->value) return;
    state_->value = std::move(value);
    if (auto h = std::exchange(state_->waiter, {})) h.resume();
  }
  // Stores the value now but resumes the waiter later, through `post` (used when completing
  // from inside a destructor, where resuming at once would run code of a half-destroyed
  // owner).
  template <class Post>
  void completeLater(T value, Post&& post) const {
    if (state_->value) return;
    state_->value = std::move(value);
    if (auto h = std::exchange(state_->waiter, {})) post([h]() mutable { h.resume(); });
  }

  struct Awaiter {
    std::shared_ptr<typename Completion::State> state;
    bool await_ready() const noexcept { return state->value.has_value(); }
    void await_suspend(std::coroutine_handle<> h) { state->waiter = h; }
    T await_resume() { return std::move(*state->value); }
  };
  Awaiter operator co_await() const { return Awaiter{state_}; }

 private:
  std::shared_ptr<State> state_;
};

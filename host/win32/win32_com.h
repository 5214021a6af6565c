#pragma once
// COM on the main thread as a single-threaded apartment, for the lifetime of the object. The
// UI toolkit (drag and drop, clipboard, file dialogs) and the Bluetooth stack expect an STA
// on the GUI thread; initialising it first makes the apartment ours, not a library's guess.

namespace senvix::win32 {

class ComApartment {
 public:
  ComApartment();
  ~ComApartment();
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

  // False when the thread was already in another apartment (nothing to undo then).
  bool initialised() const { return initialised_; }

 private:
  bool initialised_ = false;
};

}  // namespace senvix::win32

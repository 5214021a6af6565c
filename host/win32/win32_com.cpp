#include "win32_com.h"

#include <objbase.h>

namespace senvix::win32 {

// S_FALSE (already an STA) also needs its CoUninitialize; RPC_E_CHANGED_MODE does not.
ComApartment::ComApartment()
    : initialised_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}

ComApartment::~ComApartment() {
  if (initialised_) CoUninitialize();
}

}  // namespace senvix::win32

/*
 * Owns at most one controller per C++ type. Each slot records the route on top of the creation
 * stack at registration (0 when there is none) and a rising sequence number, and registration runs
 * onInit. Every removal goes through removeErased. removeRoute and clear sort their picks by
 * sequence number so the newest controller closes first.
 */
#include "core/controller_registry.h"

#include <algorithm>

ControllerRegistry::~ControllerRegistry() { clear(); }

ControllerRegistry& ControllerRegistry::instance() {
  static ControllerRegistry registry;
  return registry;
}

Controller* ControllerRegistry::putErased(std::type_index type,
                                          std::unique_ptr<Controller> controller) {
  // A duplicate type returns the existing instance; the passed controller is destroyed on return
  // without onInit.
  if (auto it = slots_.find(type); it != slots_.end()) return it->second.controller.get();
  Controller* raw = controller.get();
  if (!raw) return nullptr;
  const RouteId route = creatingRoutes_.empty() ? 0 : creatingRoutes_.back();
  slots_.emplace(type, Slot{std::move(controller), route, ++order_});
  raw->onInit();
  return raw;
}

Controller* ControllerRegistry::findErased(std::type_index type) const {
  auto it = slots_.find(type);
  return it == slots_.end() ? nullptr : it->second.controller.get();
}

bool ControllerRegistry::removeErased(std::type_index type) {
  auto it = slots_.find(type);
  if (it == slots_.end()) return false;
  // Take it out first: a close hook may look the registry up again.
  std::unique_ptr<Controller> c = std::move(it->second.controller);
  slots_.erase(it);
  c->onClose();
  return true;
}

void ControllerRegistry::removeRoute(RouteId route) {
  // Route 0 marks slots tied to no route, so those are never removed in bulk here.
  if (route == 0) return;
  std::vector<std::pair<std::uint64_t, std::type_index>> doomed;
  for (const auto& [type, slot] : slots_) {
    if (slot.route == route) doomed.emplace_back(slot.order, type);
  }
  std::sort(doomed.begin(), doomed.end(), [](auto& a, auto& b) { return a.first > b.first; });
  for (const auto& d : doomed) removeErased(d.second);
}

void ControllerRegistry::clear() {
  std::vector<std::pair<std::uint64_t, std::type_index>> all;
  for (const auto& [type, slot] : slots_) all.emplace_back(slot.order, type);
  std::sort(all.begin(), all.end(), [](auto& a, auto& b) { return a.first > b.first; });
  for (const auto& d : all) removeErased(d.second);
}

#pragma once
// Long-lived controllers, found by type. A registration made while a route is being created
// belongs to that route and goes away with it.

#include <QObject>

#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

// Base of every registered controller: hooks run on register and on removal.
class Controller {
 public:
  virtual ~Controller() = default;
  virtual void onInit() {}
  virtual void onClose() {}
};

class ControllerRegistry {
 public:
  using RouteId = std::uint64_t;

  ControllerRegistry() = default;
  ~ControllerRegistry();
  ControllerRegistry(const ControllerRegistry&) = delete;
  ControllerRegistry& operator=(const ControllerRegistry&) = delete;

  // The process-wide registry that screens use.
  static ControllerRegistry& instance();

  // Registers `controller` under T. When T is already registered, the registered instance is
  // kept and returned and `controller` is dropped.
  template <class T>
  T* put(std::unique_ptr<T> controller) {
    return static_cast<T*>(putErased(typeid(T), std::move(controller)));
  }
  template <class T>
  T* find() const {
    return static_cast<T*>(findErased(typeid(T)));
  }
  template <class T>
  bool isRegistered() const {
    return findErased(typeid(T)) != nullptr;
  }
  // Runs the close hook and destroys the controller. False when T was not registered.
  template <class T>
  bool remove() {
    return removeErased(typeid(T));
  }

  // While a route is being created, its registrations are tied to it.
  void beginRoute(RouteId route) { creatingRoutes_.push_back(route); }
  void endRoute() {
    if (!creatingRoutes_.empty()) creatingRoutes_.pop_back();
  }
  // Removes every controller registered while `route` was being created.
  void removeRoute(RouteId route);
  // Removes everything (close hooks run, newest first).
  void clear();

 private:
  struct Slot {
    std::unique_ptr<Controller> controller;
    RouteId route = 0;  // 0: not tied to a route
    std::uint64_t order = 0;
  };
  Controller* putErased(std::type_index type, std::unique_ptr<Controller> controller);
  Controller* findErased(std::type_index type) const;
  bool removeErased(std::type_index type);

  std::unordered_map<std::type_index, Slot> slots_;
  std::vector<RouteId> creatingRoutes_;
  std::uint64_t order_ = 0;
};

// RAII: registrations made while alive belong to `route`.
class RouteCreationScope {
 public:
  RouteCreationScope(ControllerRegistry& r, ControllerRegistry::RouteId route) : r_(r) {
    r_.beginRoute(route);
  }
  ~RouteCreationScope() { r_.endRoute(); }
  RouteCreationScope(const RouteCreationScope&) = delete;
  RouteCreationScope& operator=(const RouteCreationScope&) = delete;

 private:
  ControllerRegistry& r_;
};

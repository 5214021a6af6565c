/*
 * Exercises ControllerRegistry with two small controllers that record their hooks in g_events. put
 * runs onInit only on an instance it keeps, remove and removeRoute run onClose, and controllers
 * put inside a RouteCreationScope are removed with that route.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/controller_registry.h"

namespace {

// Shared by all tests, so the fixture clears it in SetUp.
std::vector<std::string> g_events;

struct Alpha : Controller {
  explicit Alpha(int v = 0) : value(v) {}
  int value;
  void onInit() override { g_events.push_back("init alpha " + std::to_string(value)); }
  void onClose() override { g_events.push_back("close alpha " + std::to_string(value)); }
};
struct Beta : Controller {
  void onClose() override { g_events.push_back("close beta"); }
};

class Registry : public ::testing::Test {
 protected:
  void SetUp() override { g_events.clear(); }
  ControllerRegistry r;
};

TEST_F(Registry, SecondRegistrationKeepsTheFirstInstance) {
  Alpha* first = r.put(std::make_unique<Alpha>(1));
  Alpha* second = r.put(std::make_unique<Alpha>(2));
  EXPECT_EQ(first, second);
  EXPECT_EQ(r.find<Alpha>()->value, 1);
  // The dropped instance was never initialised or closed.
  EXPECT_EQ(g_events, (std::vector<std::string>{"init alpha 1"}));
}

TEST_F(Registry, RemoveRunsCloseHookAndForgets) {
  r.put(std::make_unique<Alpha>(1));
  EXPECT_TRUE(r.remove<Alpha>());
  // A second remove finds nothing and returns false.
  EXPECT_FALSE(r.remove<Alpha>());
  EXPECT_EQ(r.find<Alpha>(), nullptr);
  EXPECT_EQ(g_events.back(), "close alpha 1");
}

TEST_F(Registry, RouteRegistrationsGoWithTheirRoute) {
  r.put(std::make_unique<Beta>());  // not tied to a route
  {
    RouteCreationScope scope(r, 7);
    r.put(std::make_unique<Alpha>(3));
  }
  // Removing a route with no registrations leaves Alpha in place.
  r.removeRoute(8);
  EXPECT_TRUE(r.isRegistered<Alpha>());
  r.removeRoute(7);
  EXPECT_FALSE(r.isRegistered<Alpha>());
  EXPECT_TRUE(r.isRegistered<Beta>());
  EXPECT_EQ(g_events.back(), "close alpha 3");
}

}  // namespace

/*
 * A minimal test harness. TEST_CASE defines a function along with a static Registration whose
 * constructor appends it to cases() before main runs, and runGroup runs the chosen group's cases
 * in registration order. CHECK and CHECK_EQ go through record and recordEqual, which increment one
 * shared failure counter and print the failing place without stopping the case; a case fails if
 * the counter grew while it ran. cases() and failures() are function-local statics, so they
 * already exist when registrations run during static initialisation.
 */
#pragma once
// A very small test harness for the cross-compiled Win32 tests (no test library exists for
// the MinGW target here): named cases in groups, CHECK that records and goes on.

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace check {

struct Case {
  const char* group;
  const char* name;
  void (*run)();
};

inline std::vector<Case>& cases() {
  static std::vector<Case> all;
  return all;
}

inline int& failures() {
  static int count = 0;
  return count;
}

inline bool record(bool ok, const char* what, const char* file, int line) {
  if (!ok) {
    ++failures();
    std::printf("  FAILED %s:%d: %s\n", file, line, what);
    std::fflush(stdout);
  }
  return ok;
}

// Both values are widened to long long so that one function serves every integer type.
inline bool recordEqual(long long got, long long expected, const char* what, const char* file,
                        int line) {
  if (got == expected) return true;
  record(false, what, file, line);
  std::printf("    got %lld, expected %lld\n", got, expected);
  return false;
}

struct Registration {
  Registration(const char* group, const char* name, void (*run)()) {
    cases().push_back({group, name, run});
  }
};

// Runs every case of `group` (all when empty); returns the process exit status.
inline int runGroup(const char* group) {
  int passed = 0;
  int failed = 0;
  for (const Case& c : cases()) {
    if (group[0] != '\0' && std::strcmp(group, c.group) != 0) continue;
    const int before = failures();
    std::printf("[ RUN  ] %s.%s\n", c.group, c.name);
    std::fflush(stdout);
    c.run();
    const bool ok = failures() == before;
    std::printf("[ %s ] %s.%s\n", ok ? " OK " : "FAIL", c.group, c.name);
    (ok ? passed : failed) += 1;
  }
  std::printf("%d passed, %d failed\n", passed, failed);
  std::fflush(stdout);
  // The exit status is 0 only if at least one case ran and none failed, so a misspelled group
  // name, which runs nothing, fails.
  return failed == 0 && passed > 0 ? 0 : 1;
}

}  // namespace check

#define CHECK_CONCAT2(a, b) a##b
#define CHECK_CONCAT(a, b) CHECK_CONCAT2(a, b)
// The registration object is named reg_ followed by group and name, so each pair in a file needs
// its own name.
#define TEST_CASE(group, name)                                                                     \
  static void group##_##name();                                                                    \
  static const check::Registration CHECK_CONCAT(reg_, CHECK_CONCAT(group, name)){#group, #name,    \
                                                                                 &group##_##name}; \
  static void group##_##name()
#define CHECK_EQ(got, expected)                                                     \
  check::recordEqual(static_cast<long long>(got), static_cast<long long>(expected), \
                     #got " == " #expected, __FILE__, __LINE__)
#define CHECK(cond) check::record(static_cast<bool>(cond), #cond, __FILE__, __LINE__)

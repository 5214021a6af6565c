/*
 * Test entry point: uses the offscreen Qt platform unless one is already set, creates the Qt
 * application, then runs every Google Test case.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#ifdef SENVIX_TEST_GUI
#include <QApplication>
#endif

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM",
          qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
#ifdef SENVIX_TEST_GUI
  QApplication app(argc, argv);
#else
  QCoreApplication app(argc, argv);
#endif
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

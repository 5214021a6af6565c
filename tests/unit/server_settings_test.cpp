// Where the research server address comes from, and which addresses may carry tokens.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>

#include "core/server_settings.h"

namespace {

// The test walks up the precedence order by adding one source at a time, each time checking that
// the newest, higher-ranked source wins. Settings go to an INI file in a temporary directory. The
// environment variable and the command-line value are cleared first so that the built-in default
// is what is seen at the start.
TEST(ServerSettings, CommandLineThenEnvironmentThenSettingsThenDefault) {
  QTemporaryDir dir;
  QSettings::setDefaultFormat(QSettings::IniFormat);
  // This must run before any QSettings object is built, so that saveServerUrl and remove act on
  // the temporary file and not on the real user settings.
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
  QCoreApplication::setOrganizationName(QStringLiteral("SenvixTest"));
  qunsetenv("SENVIX_SERVER_URL");
  serverSettings::setCommandLineServerUrl({});

  EXPECT_EQ(serverSettings::serverUrl(), QString::fromLatin1(serverSettings::kDefaultServerUrl));
  EXPECT_EQ(serverSettings::serverUrlSource(), QStringLiteral("default"));

  serverSettings::saveServerUrl(QStringLiteral("https://saved.example/"));
  EXPECT_EQ(serverSettings::serverUrl(), QStringLiteral("https://saved.example"));
  EXPECT_EQ(serverSettings::serverUrlSource(), QStringLiteral("settings"));

  qputenv("SENVIX_SERVER_URL", "https://env.example");
  EXPECT_EQ(serverSettings::serverUrl(), QStringLiteral("https://env.example"));

  serverSettings::setCommandLineServerUrl(QStringLiteral(" http://127.0.0.1:8000/ "));
  EXPECT_EQ(serverSettings::serverUrl(), QStringLiteral("http://127.0.0.1:8000"));
  EXPECT_EQ(serverSettings::serverUrlSource(), QStringLiteral("command line"));

  // Clears all three sources so that later tests in the same process see the default again.
  serverSettings::setCommandLineServerUrl({});
  qunsetenv("SENVIX_SERVER_URL");
  QSettings().remove(QLatin1String(serverSettings::kSettingsKey));
}

TEST(ServerSettings, OnlyHttpsOrLoopbackHttpMayCarryTokens) {
  const std::pair<const char*, bool> cases[] = {
      {"https://datahub.example/user/login/", true},
      {"https://10.0.0.5:8443/x/", true},
      {"http://127.0.0.1:8000/x/", true},
      {"http://127.8.9.10/x/", true},
      {"http://localhost:8000/x/", true},
      {"http://[::1]:8000/x/", true},
      {"http://192.168.0.10:8000/x/", false},
      {"http://datahub.example/x/", false},
      {"http://localhost.evil.example/x/", false},
      {"ftp://127.0.0.1/x/", false},
      {"not a url", false},
  };
  for (const auto& [url, allowed] : cases) {
    QString why;
    // The reason written to `why` is printed with the URL when a case fails.
    EXPECT_EQ(serverSettings::isAllowedServerUrl(QUrl(QString::fromLatin1(url)), &why), allowed)
        << url << " " << why.toStdString();
  }
}

}  // namespace

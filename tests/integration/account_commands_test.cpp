// The command line of a scripted study, run as the real program against the research server:
// login, record for an experiment, data list, data upload, logout, and their failures. The
// login must outlive each process, so the children share a throw-away key store (a private
// D-Bus session with an unlocked keyring) and their own home, settings and catalogue folders.

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

#include "model/json_text.h"
#include "support/fake_research_server.h"
#include "support/measure_rig.h"
#include "support/task_runner.h"
#include "support/test_support.h"

using testsupport::CliRun;

namespace {

// Shared by login() and the tests; the password only ever travels to the program on standard
// input.
const QString kUser = QStringLiteral("kim");
const QString kPassword = QStringLiteral("pass-word-1");

// The daemons are started once per suite in static members, since the stored login has to live
// across many child processes. Each test then gets its own fake server, account and experiment,
// and begins signed out with an empty catalogue.
class AccountCommands : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const QString dbus = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    const QString keyring = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
    // When either daemon cannot be found, ready_ stays false and SetUp skips every test instead of
    // failing it.
    if (dbus.isEmpty() || keyring.isEmpty()) return;
    root_ = new QTemporaryDir;
    env_ = new QProcessEnvironment(QProcessEnvironment::systemEnvironment());
    // Removed so the --server-url argument added by run() alone decides which server the children
    // reach.
    env_->remove(QStringLiteral("SENVIX_SERVER_URL"));
    for (const char* dir : {"HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME",
                            "XDG_RUNTIME_DIR", "SENVIX_DATA_DIR"}) {
      const QString path = root_->filePath(QString::fromLatin1(dir));
      QDir().mkpath(path);
      // Each folder is owner-only (0700), which the XDG base directory rules require of
      // XDG_RUNTIME_DIR.
      QFile::setPermissions(
          path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
      env_->insert(QString::fromLatin1(dir), path);
    }
    bus_ = new QProcess;
    bus_->setProcessEnvironment(*env_);
    // --nofork keeps the daemon as this child so terminate reaches it, and --print-address=1
    // writes the bus address to standard output, read as the first line below.
    bus_->start(dbus, {"--session", "--nofork", "--print-address=1"});
    // Returning here leaves ready_ false, so all tests skip when the bus never prints its address
    // within 10 s.
    if (!bus_->waitForReadyRead(10000)) return;
    env_->insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                 QString::fromUtf8(bus_->readLine()).trimmed());
    keyring_ = new QProcess;
    keyring_->setProcessEnvironment(*env_);
    // With --unlock the daemon reads the keyring password from standard input, hence the write
    // followed by closing that channel; only the secrets component is started.
    keyring_->start(keyring, {"--foreground", "--unlock", "--components=secrets"});
    keyring_->write("keyring-password");
    keyring_->closeWriteChannel();
    // Ready once the key store has taken its name on the bus.
    ready_ = testsupport::spinUntil([] {
      QProcess probe;
      probe.setProcessEnvironment(*env_);
      probe.start(QStringLiteral("dbus-send"),
                  {"--session", "--print-reply", "--dest=org.freedesktop.DBus", "/",
                   "org.freedesktop.DBus.NameHasOwner", "string:org.freedesktop.secrets"});
      probe.waitForFinished(5000);
      return probe.readAllStandardOutput().contains("boolean true");
    });
  }

  static void TearDownTestSuite() {
    // The key store is stopped before the bus it is registered on. Each process gets five seconds
    // after terminate before it is killed. Null entries are skipped because SetUpTestSuite can
    // return before creating them.
    for (QProcess* p : {keyring_, bus_}) {
      if (!p) continue;
      p->terminate();
      if (!p->waitForFinished(5000)) p->kill();
      p->waitForFinished();
      delete p;
    }
    keyring_ = bus_ = nullptr;
    delete env_;
    env_ = nullptr;
    delete root_;
    root_ = nullptr;
  }

  void SetUp() override {
    // GTEST_SKIP returns from SetUp, so server_ stays null for a skipped test, which TearDown
    // checks.
    if (!ready_) GTEST_SKIP() << "no D-Bus session with a key store could be started";
    server_ = std::make_unique<fakeserver::FakeResearchServer>();
    ASSERT_TRUE(server_->start());
    server_->addAccount(kUser, kPassword, QStringLiteral("kim@lab.example"));
    expId_ = server_->addExperiment(kUser, QStringLiteral("수면 실험"),
                                    {{"0", "이벤트 없음"}, {"1", "휴식"}, {"2", "과제"}});
    // Every test starts signed out with an empty catalogue.
    run({"logout"});
    QDir(env_->value(QStringLiteral("SENVIX_DATA_DIR"))).removeRecursively();
    QDir().mkpath(env_->value(QStringLiteral("SENVIX_DATA_DIR")));
  }

  void TearDown() override {
    if (server_) server_->stop();
  }

  // The program with the test's environment; the server address follows the sub-command.
  CliRun run(QStringList args, const QByteArray& input = {}, const QString& url = {}) {
    // The option is appended after the sub-command and its own arguments, and an empty url means
    // the fake server's address.
    args << QStringLiteral("--server-url") << (url.isEmpty() ? server_->baseUrl() : url);
    return testsupport::runSenvix(args, input, *env_, 120000);
  }

  void login() {
    // The ASSERT inside this void helper only returns from login(); a caller keeps running after a
    // failed sign-in.
    const CliRun r = run({"login", kUser}, kPassword.toUtf8() + '\n');
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  }

  // A short catalogued run for the experiment; its catalogue id.
  QString record(const QString& out, const QStringList& extra = {}) {
    // extra is appended after the fixed options, so tests can add --events to a 10-second fast
    // run.
    const CliRun r = run(QStringList{"record", "--fast", "--duration", "10", "--out", out,
                                     "--experiment", QString::number(expId_), "--participant", "P1",
                                     "--gender", "여", "--age", "30"} +
                         extra);
    // EXPECT rather than ASSERT because gtest's fatal assertions need a void function and this one
    // returns a QString.
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Takes the text after the first "catalogue: " up to the next space, so "… catalogue: 1 …"
    // gives "1". Output without the marker gives an empty id.
    return r.out.section(QStringLiteral("catalogue: "), 1).section(' ', 0, 0);
  }

  QJsonArray listJson() {
    const CliRun r = run({"data", "list", "--json"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Output that is not JSON gives a null document whose array() is empty, so callers see zero
    // rows rather than a crash.
    return QJsonDocument::fromJson(r.out.toUtf8()).array();
  }

  static QTemporaryDir* root_;
  static QProcessEnvironment* env_;
  static QProcess* bus_;
  static QProcess* keyring_;
  static bool ready_;
  std::unique_ptr<fakeserver::FakeResearchServer> server_;
  qint64 expId_ = 0;
};

QTemporaryDir* AccountCommands::root_ = nullptr;
QProcessEnvironment* AccountCommands::env_ = nullptr;
QProcess* AccountCommands::bus_ = nullptr;
QProcess* AccountCommands::keyring_ = nullptr;
bool AccountCommands::ready_ = false;

TEST_F(AccountCommands, AStudyFromLoginToUploadAndLogout) {
  const CliRun in = run({"login", kUser}, kPassword.toUtf8() + '\n');
  ASSERT_EQ(in.exitCode, 0) << in.err.toStdString();
  EXPECT_TRUE(in.out.contains(QStringLiteral("Signed in"))) << in.out.toStdString();

  QTemporaryDir out;
  const QString id = record(out.path(), {"--events", "presets:과제@2-4,과제@5-6"});
  ASSERT_EQ(id, QStringLiteral("1"));
  // The label's code marks the rows of both intervals; 휴식 (1), not asked for, marks none.
  const QString rawPath = QDir(out.path()).entryList({"Senvix_raw_*.csv"}).value(0);
  // The raw file's name is found by pattern, mid(2) drops its first two lines, and rows are
  // counted by the last comma-separated field, the label code.
  QMap<QString, int> rows;
  for (const QString& line : testsupport::MeasureRig::lines(out.filePath(rawPath)).mid(2)) {
    ++rows[line.section(',', -1).trimmed()];
  }
  // The counts fit 50 rows a second with both ends of each interval included: 2–4 s gives 101 rows
  // and 5–6 s gives 51.
  EXPECT_EQ(rows.value("2"), 101 + 51);
  EXPECT_EQ(rows.value("1"), 0);

  const CliRun listed = run({"data", "list", "--json"});
  ASSERT_EQ(listed.exitCode, 0) << listed.err.toStdString();
  const QJsonArray list = QJsonDocument::fromJson(listed.out.toUtf8()).array();
  ASSERT_EQ(list.size(), 1) << listed.out.toStdString();
  const QJsonObject row = list[0].toObject();
  // The keys in their documented order, as written.
  const qsizetype open = listed.out.indexOf('{');
  // QJsonObject sorts its keys, so the order is read from the raw text of the first object, from
  // the first '{' to the first '}'; this works because a row has no nested objects.
  const auto members =
      jsonObjectMembers(listed.out.mid(open, listed.out.indexOf('}') - open + 1).toUtf8());
  ASSERT_TRUE(members.has_value());
  QStringList keys;
  for (const auto& m : *members) keys << m.first;
  EXPECT_EQ(keys, (QStringList{"id", "fileName", "expId", "expTitle", "subjectId", "gender", "age",
                               "duration", "createdDate", "uploaded"}));
  EXPECT_EQ(row["fileName"].toString(), rawPath);
  EXPECT_EQ(row["expId"].toString(), QString::number(expId_));
  EXPECT_EQ(row["expTitle"].toString(), QStringLiteral("수면 실험"));
  EXPECT_EQ(row["subjectId"].toString(), QStringLiteral("P1"));
  EXPECT_EQ(row["gender"].toString(), QStringLiteral("여"));
  EXPECT_EQ(row["age"].toString(), QStringLiteral("30"));
  // The duration matches the --duration 10 given to record.
  EXPECT_EQ(row["duration"].toDouble(), 10.0);
  EXPECT_EQ(row["uploaded"], QJsonValue(false));

  const CliRun up = run({"data", "upload", id});
  ASSERT_EQ(up.exitCode, 0) << up.err.toStdString();
  EXPECT_TRUE(server_->fileList(expId_).contains(rawPath));
  // The experiment knows every label of the run: none is sent as new.
  const auto uploads = server_->requests(QStringLiteral("/data_connection/uploadFile/"));
  ASSERT_EQ(uploads.size(), 1);
  // An eventLabel part of "{}" means the upload declared no labels as new.
  QByteArray eventLabel;
  for (const auto& part : uploads[0].parts) {
    if (part.name == QLatin1String("eventLabel")) eventLabel = part.content;
  }
  EXPECT_EQ(eventLabel, "{}");
  EXPECT_EQ(listJson()[0].toObject()["uploaded"], QJsonValue(true));
  // With the one recording already uploaded, --all-pending sends nothing, and the upload request
  // count stays at one.
  const CliRun again = run({"data", "upload", "--all-pending"});
  EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
  EXPECT_EQ(server_->requests(QStringLiteral("/data_connection/uploadFile/")).size(), 1);

  ASSERT_EQ(run({"logout"}).exitCode, 0);
  const CliRun list2 = run({"data", "list"});
  EXPECT_EQ(list2.exitCode, 1);
  EXPECT_TRUE(list2.err.contains(QStringLiteral("not signed in"))) << list2.err.toStdString();
  // Not signed in: refused before the sensor is touched, so nothing is recorded.
  QTemporaryDir none;
  // Exit code 1 and an empty output folder show the record command was refused before any file was
  // written.
  const CliRun rec =
      run({"record", "--fast", "--duration", "2", "--out", none.path(), "--experiment",
           QString::number(expId_), "--participant", "P1", "--gender", "남", "--age", "30"});
  EXPECT_EQ(rec.exitCode, 1);
  EXPECT_TRUE(QDir(none.path()).isEmpty());
}

// Usage errors exit with 2. The message may go to either stream, and the password is fed to every
// case anyway. No case may send a sign-in request, which the last check confirms.
TEST_F(AccountCommands, BadInputIsRefusedBeforeAnythingHappens) {
  struct Case {
    QStringList args;
    QString says;
  } cases[] = {
      {{"login"}, "give the user id"},
      {{"login", kUser, "--password", "x"}, "never from an argument"},
      {{"data"}, "Usage"},
      {{"data", "export"}, "unknown sub-command"},
      {{"data", "upload"}, "give recording ids or --all-pending"},
      {{"data", "upload", "abc"}, "not a recording id"},
      {{"data", "upload", "1", "--all-pending"}, "give recording ids or --all-pending"},
      {{"data", "list", "--csv"}, "unexpected argument"},
      {{"record", "--experiment", "1"}, "go together"},
      {{"record", "--participant", "P1", "--gender", "남", "--age", "3"}, "go together"},
      {{"record", "--experiment", "1", "--participant", "P", "--gender", "M", "--age", "3"},
       "--gender"},
      {{"record", "--experiment", "1", "--participant", "P", "--gender", "남", "--age", "-3"},
       "--age"},
      {{"logout", "now"}, "unexpected argument"},
  };
  for (const Case& c : cases) {
    // The password is supplied on input even for cases that never read it, so a case cannot block
    // waiting for standard input.
    const CliRun r = run(c.args, kPassword.toUtf8() + '\n');
    EXPECT_EQ(r.exitCode, 2) << c.args.join(' ').toStdString();
    EXPECT_TRUE(r.err.contains(c.says) || r.out.contains(c.says))
        << c.args.join(' ').toStdString() << ": " << r.err.toStdString();
  }
  EXPECT_TRUE(server_->requests(QStringLiteral("/user/login/")).isEmpty());
}

// Failures of the job itself (wrong password, no session, storage limit, server unreachable) exit
// with 1, while unknown recording ids, experiments and labels exit with 2.
TEST_F(AccountCommands, FailuresOfTheJobExitWithOneAndUnknownNamesWithTwo) {
  const CliRun wrong = run({"login", kUser}, "not-the-password\n");
  EXPECT_EQ(wrong.exitCode, 1);
  EXPECT_TRUE(wrong.err.contains(QStringLiteral("wrong user id or password")))
      << wrong.err.toStdString();
  EXPECT_EQ(run({"data", "list"}).exitCode, 1);  // still nobody signed in

  login();
  QTemporaryDir out;
  const QString id = record(out.path());
  ASSERT_FALSE(id.isEmpty());

  // Case 2 shows that one unknown id fails the whole command even beside a valid one. Case 4 uses
  // the experiment's title as if it were a label.
  struct Case {
    QStringList args;
    int exitCode;
    QString says;
  } cases[] = {
      {{"data", "upload", "99"}, 2, "no recording with id 99"},
      {{"data", "upload", id, "99"}, 2, "no recording with id 99"},
      {{"record", "--fast", "--duration", "2", "--out", out.filePath("x"), "--experiment", "777",
        "--participant", "P1", "--gender", "남", "--age", "30"},
       2,
       "experiment 777 is not one of your experiments"},
      {{"record", "--fast", "--duration", "2", "--out", out.filePath("x"), "--experiment",
        QString::number(expId_), "--participant", "P1", "--gender", "남", "--age", "30", "--events",
        "presets:수면@0-1"},
       2,
       "'수면' is not an event label"},
  };
  for (const Case& c : cases) {
    const CliRun r = run(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(' ').toStdString();
    EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
  }
  EXPECT_FALSE(QDir(out.filePath("x")).exists());  // nothing recorded for a refused run
  EXPECT_TRUE(server_->requests(QStringLiteral("/data_connection/uploadFile/")).isEmpty());

  // The storage limit: nothing is sent.
  server_->setTotalSizeLiteral("2999.99");
  // The server reports 2999.99 of the 3000 MiB limit already used, and the pending upload is
  // refused before any upload request is made.
  const CliRun full = run({"data", "upload", "--all-pending"});
  EXPECT_EQ(full.exitCode, 1);
  EXPECT_TRUE(full.err.contains(QStringLiteral("limit of 3000 MiB"))) << full.err.toStdString();
  EXPECT_TRUE(server_->requests(QStringLiteral("/data_connection/uploadFile/")).isEmpty());

  // Without the server: the saved user still lists the rows, upload states unknown; an upload
  // and a catalogued run fail.
  const QString closed = QStringLiteral("http://127.0.0.1:1");
  // Port 1 on the loopback address is used as a server that cannot be reached. The list still
  // comes from the local catalogue, with "uploaded" null because the state could not be asked.
  const CliRun offline = run({"data", "list", "--json"}, {}, closed);
  EXPECT_EQ(offline.exitCode, 0) << offline.err.toStdString();
  const QJsonArray rows = QJsonDocument::fromJson(offline.out.toUtf8()).array();
  ASSERT_EQ(rows.size(), 1);
  EXPECT_TRUE(rows[0].toObject()["uploaded"].isNull());
  EXPECT_EQ(run({"data", "upload", id}, {}, closed).exitCode, 1);
  const CliRun rec =
      run({"record", "--fast", "--duration", "2", "--out", out.filePath("y"), "--experiment",
           QString::number(expId_), "--participant", "P1", "--gender", "남", "--age", "30"},
          {}, closed);
  // A catalogued recording needs the server to check the experiment, so it fails offline with exit
  // code 1 and says so.
  EXPECT_EQ(rec.exitCode, 1);
  EXPECT_TRUE(rec.err.contains(QStringLiteral("could not be reached"))) << rec.err.toStdString();
}

}  // namespace

// The recording catalogue on a real SQLite file in a temporary data folder.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QTemporaryDir>

#include "core/diag.h"
#include "service/database_helper.h"
#include "support/task_runner.h"
#include "viewModel/tab_data_list_viewmodel.h"

namespace {

// Each test gets a fresh temporary folder, with SENVIX_DATA_DIR pointing at its data subfolder and
// any connection left open by an earlier test closed, so the catalogue file is created under that
// folder. Diagnostic lines are collected into lines_ for logged().
class CatalogueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    qputenv("SENVIX_DATA_DIR", dir_.filePath(QStringLiteral("data")).toUtf8());
    DatabaseHelper::closeConnection();
    setDiagSink([this](const QString& line) { lines_ << line; });
  }
  void TearDown() override {
    // The sink is cleared before the fixture goes, since its lambda captures this.
    setDiagSink({});
    DatabaseHelper::closeConnection();
    qunsetenv("SENVIX_DATA_DIR");
  }

  // A record as the end of a run fills it, with a real raw file.
  fileData record(qint64 user, const QString& name = QStringLiteral("20241024_101500_raw.csv")) {
    // Writes a two-line CSV at the path so a later remove has a real file to delete; dataRowCount
    // 3075 matches the event counts 3000 + 75.
    const QString path = dir_.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Time (seconds),PPG (dB)\n0.00,1.0\n");
    f.close();
    fileData d;
    d.duration = 61.5;
    d.expId = QStringLiteral("17");
    d.expTitle = QStringLiteral("수면 실험");
    d.subjectId = QStringLiteral("P1");
    d.gender = QStringLiteral("남");
    d.age = QStringLiteral("26");
    d.createdDate = QStringLiteral("2024-10-24");
    d.fileName = name;
    d.filePath = path;
    d.fileSize = 0.5;
    d.eventInfo = QStringLiteral(R"({"0":"이벤트 없음","1":"휴식"})");
    d.dataRowCount = 3075;
    d.eventCount = QStringLiteral(R"([{"0":3000,"1":75}])");
    d.user = user;
    return d;
  }

  // True when any captured diagnostic line starts with the prefix.
  bool logged(const QString& prefix) const {
    for (const QString& l : lines_) {
      if (l.startsWith(prefix)) return true;
    }
    return false;
  }

  // Members are destroyed in reverse order, so db_ goes before dir_ deletes the folder holding its
  // file.
  QTemporaryDir dir_;
  QStringList lines_;
  DatabaseHelper db_;
};

// The stored CREATE statement must equal kCreateTable exactly, no index may exist, and the column
// names must match fileData::columns() in order, with no isUploaded column.
TEST_F(CatalogueTest, NewFileHasExactlyTheTableInTheDataFolder) {
  QSqlDatabase db = db_.database();
  ASSERT_TRUE(db.isOpen());
  EXPECT_EQ(db.databaseName(), dir_.filePath(QStringLiteral("data/dataList.db")));
  EXPECT_TRUE(QFile::exists(dir_.filePath(QStringLiteral("data/dataList.db"))));

  QSqlQuery q(db);
  ASSERT_TRUE(
      q.exec(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type IN "
                            "('table','index') AND name NOT LIKE 'sqlite_%'")));
  ASSERT_TRUE(q.next());
  EXPECT_EQ(q.value(0).toString(), QStringLiteral("dataList"));
  EXPECT_EQ(q.value(1).toString(), QString::fromLatin1(DatabaseHelper::kCreateTable));
  EXPECT_FALSE(q.next()) << "no other table or index";

  const QSqlRecord columns = db.record(QStringLiteral("dataList"));
  QStringList names;
  for (int i = 0; i < columns.count(); ++i) names << columns.fieldName(i);
  EXPECT_EQ(names, fileData::columns());
  EXPECT_FALSE(names.contains(QStringLiteral("isUploaded")));
}

TEST_F(CatalogueTest, ReopeningKeepsRowsAndDoesNotRecreate) {
  // On a fresh file the first insert gets id 1; after closing, getDatas must find the row again in
  // the same file.
  ASSERT_EQ(db_.insert(record(5)), 1);
  DatabaseHelper::closeConnection();
  EXPECT_EQ(db_.getDatas(5).size(), 1);
}

TEST_F(CatalogueTest, IdsCountUpAndAreNotReused) {
  EXPECT_EQ(db_.insert(record(5, QStringLiteral("a.csv"))), 1);
  EXPECT_EQ(db_.insert(record(5, QStringLiteral("b.csv"))), 2);
  EXPECT_EQ(db_.insert(record(5, QStringLiteral("c.csv"))), 3);
  // Deleting id 3 does not free it: the next insert gets 4.
  EXPECT_EQ(db_.remove(3), 1);
  EXPECT_EQ(db_.insert(record(5, QStringLiteral("d.csv"))), 4);
  EXPECT_TRUE(logged(QStringLiteral("Insert success! Note ID: 4")));
}

TEST_F(CatalogueTest, RowsComeBackWhole) {
  const fileData in = record(5);
  const qint64 id = db_.insert(in);
  const QList<fileData> rows = db_.getDatas(5);
  ASSERT_EQ(rows.size(), 1);
  // Only id differs from the input, filled in from insert's return value; isUploaded has no
  // column, so it stays unset.
  fileData expected = in;
  expected.id = id;
  EXPECT_EQ(rows.first(), expected);
  EXPECT_FALSE(rows.first().isUploaded.has_value());
}

TEST_F(CatalogueTest, ListingIsPerUser) {
  db_.insert(record(5, QStringLiteral("a.csv")));
  db_.insert(record(0, QStringLiteral("b.csv")));
  db_.insert(record(7, QStringLiteral("c.csv")));
  db_.insert(record(5, QStringLiteral("d.csv")));

  const QList<fileData> five = db_.getDatas(5);
  ASSERT_EQ(five.size(), 2);
  // Rows for a user come back oldest first: a.csv before d.csv.
  EXPECT_EQ(five[0].fileName, QStringLiteral("a.csv"));  // oldest first
  EXPECT_EQ(five[1].fileName, QStringLiteral("d.csv"));
  ASSERT_EQ(db_.getDatas(0).size(), 1);
  EXPECT_EQ(db_.getDatas(0).first().fileName, QStringLiteral("b.csv"));
  // An unknown user gives an empty list and a log line; no user at all gives an empty list and
  // exactly one error line.
  EXPECT_TRUE(db_.getDatas(99).isEmpty());
  EXPECT_TRUE(logged(QStringLiteral("No notes found in the database.")));

  lines_.clear();
  EXPECT_TRUE(db_.getDatas(std::nullopt).isEmpty());
  EXPECT_EQ(lines_, QStringList{QStringLiteral("Error: userId is null")});
}

TEST_F(CatalogueTest, ValuesAreBoundNotSpliced) {
  fileData tricky = record(5);
  // Quotes and SQL text must come back unchanged, with the table still there to read from.
  tricky.expTitle = QStringLiteral("x'); DROP TABLE dataList; --");
  tricky.subjectId = QStringLiteral("O'Brien");
  db_.insert(tricky);
  const QList<fileData> rows = db_.getDatas(5);
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows.first().expTitle, tricky.expTitle);
  EXPECT_EQ(rows.first().subjectId, QStringLiteral("O'Brien"));
}

TEST_F(CatalogueTest, DeleteRemovesRowAndRawFileOnly) {
  const fileData in = record(5);
  // An empty file sharing the run's name stem must survive the delete.
  const QString hrFile = dir_.filePath(QStringLiteral("20241024_101500_hr.csv"));
  QFile hr(hrFile);
  ASSERT_TRUE(hr.open(QIODevice::WriteOnly));
  hr.close();
  const qint64 id = db_.insert(in);

  EXPECT_EQ(db_.remove(id), 1);
  EXPECT_FALSE(QFile::exists(in.filePath));
  EXPECT_TRUE(QFile::exists(hrFile)) << "the run's other files stay";
  EXPECT_TRUE(logged(QStringLiteral("File deleted: ") + in.filePath));
  EXPECT_TRUE(db_.getDatas(5).isEmpty());
}

TEST_F(CatalogueTest, DeleteTakesTheCountsFileAlong) {
  // With a Senvix_raw_ name, delete also removes the matching Senvix_counts_ file but keeps the
  // .json sidecar.
  const fileData in = record(5, QStringLiteral("Senvix_raw_20241024_101500_2.csv"));
  const QString counts = dir_.filePath(QStringLiteral("Senvix_counts_20241024_101500_2.csv"));
  const QString sidecar = dir_.filePath(QStringLiteral("Senvix_raw_20241024_101500_2.json"));
  for (const QString& path : {counts, sidecar}) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  EXPECT_EQ(db_.remove(db_.insert(in)), 1);
  EXPECT_FALSE(QFile::exists(in.filePath));
  EXPECT_FALSE(QFile::exists(counts));
  EXPECT_TRUE(QFile::exists(sidecar)) << "the sidecar still describes the HR and HRV files";
}

TEST_F(CatalogueTest, DeleteOfRowWhoseFileIsGoneStillRemovesRow) {
  const fileData in = record(5);
  const qint64 id = db_.insert(in);
  // The file is removed first: its absence is logged but the row is still deleted, and a second
  // remove of the same id returns 0.
  ASSERT_TRUE(QFile::remove(in.filePath));
  EXPECT_EQ(db_.remove(id), 1);
  EXPECT_TRUE(logged(QStringLiteral("File not exist: ") + in.filePath));
  EXPECT_TRUE(db_.getDatas(5).isEmpty());
  EXPECT_EQ(db_.remove(id), 0) << "unknown id: nothing removed";
}

TEST_F(CatalogueTest, DeleteNeverRemovesAFolder) {
  fileData in = record(5);
  // A filePath naming a directory: the row goes, the directory stays.
  in.filePath = dir_.filePath(QStringLiteral("folder"));
  QDir().mkpath(in.filePath);
  const qint64 id = db_.insert(in);
  EXPECT_EQ(db_.remove(id), 1);
  EXPECT_TRUE(QDir(in.filePath).exists());
}

TEST_F(CatalogueTest, OneUnreadableRowHidesTheList) {
  db_.insert(record(5, QStringLiteral("a.csv")));
  QSqlQuery q(db_.database());
  // A row with NULL expId cannot be read, and getDatas then returns nothing for user 5, not just
  // the good row, logging the column name.
  ASSERT_TRUE(
      q.exec(QStringLiteral("INSERT INTO dataList (duration, expId, user) VALUES (1.0, NULL, 5)")));
  EXPECT_TRUE(db_.getDatas(5).isEmpty());
  EXPECT_TRUE(logged(QStringLiteral("Error reading notes: expId")));
}

TEST_F(CatalogueTest, ViewModelLoadsAddsDeletesAndNotifies) {
  DataListViewModel vm;
  int changes = 0;
  QObject::connect(&vm, &DataListViewModel::changed, [&] { ++changes; });

  // testsupport::wait gives the value of what addData returns, here the new id 1.
  const qint64 id = testsupport::wait(vm.addData(record(5), 5));
  EXPECT_EQ(id, 1);
  ASSERT_EQ(vm.fileDataList().size(), 1);
  EXPECT_EQ(changes, 2) << "the reload and the add each notify";

  // Loading another user's list replaces the held list; loading user 5 again brings the row back.
  testsupport::wait(vm.loadDatas(7));
  EXPECT_TRUE(vm.fileDataList().isEmpty());
  testsupport::wait(vm.loadDatas(5));
  ASSERT_EQ(vm.fileDataList().size(), 1);

  EXPECT_EQ(testsupport::wait(vm.deleteData(id, 5)), 1);
  EXPECT_TRUE(vm.fileDataList().isEmpty());

  fileData bad = record(5);
  bad.filePath.clear();
  // Dropping the table makes the insert fail; addData then yields -1 and logs the failure.
  QSqlQuery(db_.database()).exec(QStringLiteral("DROP TABLE dataList"));
  EXPECT_EQ(testsupport::wait(vm.addData(bad, 5)), -1) << "a failed insert reloads anyway";
  EXPECT_TRUE(logged(QStringLiteral("Insert failed: ")));
}

TEST(DataListUploadingIndex, TogglesAndClears) {
  // Toggling the same index clears it, a different index replaces it, and uploadComplete clears
  // whatever is held.
  DataListViewModel vm;
  vm.toggleUploadingIndex(3);
  EXPECT_EQ(vm.uploadingIndex(), 3);
  vm.toggleUploadingIndex(3);
  EXPECT_FALSE(vm.uploadingIndex().has_value());
  vm.toggleUploadingIndex(3);
  vm.toggleUploadingIndex(5);
  EXPECT_EQ(vm.uploadingIndex(), 5);
  vm.uploadComplete();
  EXPECT_FALSE(vm.uploadingIndex().has_value());
}

}  // namespace

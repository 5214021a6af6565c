// Experiment operations against the local research server over real sockets: list, creation,
// stored size, upload, and the refresh-and-repeat rule after a 401.

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>
#include <optional>

#include "core/virtual_scheduler.h"
#include "dataSource/server_error.h"
#include "repository/repository.h"
#include "support/server_fixture.h"
#include "viewModel/exp_info_viewmodel.h"

namespace {

using fakeserver::Fault;
using fakeserver::FaultSpec;
using testsupport::wait;

// Fixture in which each test starts signed in, with one experiment added under "kim" that carries
// labels "0" and "1" and the stored file "old_raw.csv", and with a fresh ExpInfoViewModel in the
// registry.
class ExpTest : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    // The id the server assigns is kept in expId_; tests compare list entries and upload parts
    // against it, and record() writes it into fileData.expId.
    expId_ = server_->addExperiment(QStringLiteral("kim"), QStringLiteral("수면 실험"),
                                    {{QStringLiteral("0"), QStringLiteral("이벤트 없음")},
                                     {QStringLiteral("1"), QStringLiteral("휴식")}},
                                    {QStringLiteral("old_raw.csv")});
    signIn();
    // The registry takes ownership of the unique_ptr, and exp_ only borrows the returned pointer.
    // NewExperimentBodyAndSelection removes this instance and registers a clocked one in its
    // place.
    exp_ = ControllerRegistry::instance().put(std::make_unique<ExpInfoViewModel>());
  }

  // A raw file of `bytes` and its catalogue record.
  fileData record(const QByteArray& bytes) {
    // The file name is fixed, so every call writes the same path and replaces the bytes of an
    // earlier call in the same test.
    const QString path = files_.filePath(QStringLiteral("20241024_101500_raw.csv"));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    fileData d;
    d.duration = 10;
    d.expId = QString::number(expId_);
    d.expTitle = QStringLiteral("수면 실험");
    d.subjectId = QStringLiteral("P1");
    d.gender = QStringLiteral("남");
    d.age = QStringLiteral("26");
    d.createdDate = QStringLiteral("2024-10-24");
    d.fileName = QStringLiteral("20241024_101500_raw.csv");
    d.filePath = path;
    // Size in megabytes as bytes / 2^20; for example, "a,b\n" is 4 bytes, which gives about 3.8e-6
    // MB.
    d.fileSize = static_cast<double>(bytes.size()) / 1048576.0;
    // Label "2" is not among the experiment's labels "0" and "1";
    // UploadSendsFieldsInOrderAndTheBytes expects the server's labels to grow from 2 to 3 because
    // of it.
    d.eventInfo = QStringLiteral(R"({"2":"과제"})");
    d.dataRowCount = 500;
    // The counts 450 + 50 add up to the 500 rows of dataRowCount.
    d.eventCount = QStringLiteral(R"([{"0":450,"2":50}])");
    d.user = userId_;
    return d;
  }

  // Goes below the view model to the data source, so tests can check the raw failure results (an
  // empty list, an empty id, -1.0) instead of view-model state.
  DataSourceExperiments& source() { return exp_->expRepository().dataSource(); }

  qint64 expId_ = 0;
  ExpInfoViewModel* exp_ = nullptr;
  QTemporaryDir files_;
};

TEST_F(ExpTest, ListBuildsExperimentsInServerOrder) {
  // expId is overwritten on the server, and the list must show "17", so the entry's id comes from
  // the answer.
  const qint64 second = server_->addExperiment(QStringLiteral("kim"), QStringLiteral("운동"), {});
  server_->setExperimentField(second, QStringLiteral("expId"), 17);
  // An experiment of another user must not appear: the list holds exactly two entries.
  server_->addExperiment(QStringLiteral("someone-else"), QStringLiteral("남의 실험"), {});
  wait(exp_->getMyExpList());
  const auto& list = exp_->myExpList();
  ASSERT_EQ(list.size(), 2);
  EXPECT_EQ(list[0].expId, QString::number(expId_));
  EXPECT_EQ(list[0].expTitle, QStringLiteral("수면 실험"));
  EXPECT_EQ(list[0].fileList, QStringList{QStringLiteral("old_raw.csv")});
  ASSERT_EQ(list[0].labels().size(), 2);
  EXPECT_EQ(list[0].labels()[1].value(QStringLiteral("explain")), QStringLiteral("휴식"));
  EXPECT_EQ(list[1].expId, QStringLiteral("17"));

  // One request only: with a valid token the call is not repeated, and it carries the stored
  // access token and a JSON content type.
  const auto received = server_->requests(QStringLiteral("/experiments/senVix/"));
  ASSERT_EQ(received.size(), 1);
  EXPECT_EQ(received[0].authorization, QStringLiteral("Bearer ") + storedAccess());
  EXPECT_EQ(received[0].contentType, QStringLiteral("application/json"));
}

TEST_F(ExpTest, ListRefusalsGiveTheEmptyList) {
  // Because this is the only experiment, the empty list shows that the answer was refused because
  // of the number.
  server_->setExperimentField(expId_, QStringLiteral("isPrivate"), 1);  // a number: bad
  wait(exp_->getMyExpList());
  EXPECT_TRUE(exp_->myExpList().isEmpty());

  server_->setExperimentField(expId_, QStringLiteral("isPrivate"), QStringLiteral("1"));
  wait(exp_->getMyExpList());
  ASSERT_EQ(exp_->myExpList().size(), 1);
  // A 200 that reports success false also empties the list.
  server_->addFault({Fault::Status, {}, 1, 200, R"({"success":false,"expData":[]})", {}});
  wait(exp_->getMyExpList());
  EXPECT_TRUE(exp_->myExpList().isEmpty());

  // No answer: the previous list stays.
  wait(exp_->getMyExpList());
  // This restores a one-entry list, so the dropped connection below can be seen to leave it
  // unchanged.
  ASSERT_EQ(exp_->myExpList().size(), 1);
  server_->addFault({Fault::Drop, {}, 1, 0, {}, {}});
  wait(exp_->getMyExpList());
  EXPECT_EQ(exp_->myExpList().size(), 1);
}

// Each of the four calls, answered 401 once: the tokens are renewed and the call is sent again
// with the new access token.
TEST_F(ExpTest, EachCallIsRepeatedOnceWithTheRenewedToken) {
  // Each call is paired with the path it hits, so the loop can count requests at that path alone.
  struct Op {
    const char* path;
    std::function<void()> call;
  };
  const fileData rec = record("Time (seconds),PPG (dB)\n0.00,1.0\n");
  const Op ops[] = {
      {"/experiments/senVix/", [&] { wait(exp_->getMyExpList()); }},
      {"/experiments/senVix/", [&] { wait(exp_->postExp(QStringLiteral("새 실험"))); }},
      {"/experiments/getTotalSize/", [&] { wait(exp_->getTotalSize()); }},
      {"/data_connection/uploadFile/", [&] { wait(exp_->upload(rec, [] {})); }},
  };
  // Requests are cleared on each pass, so the counts below (two calls, one refresh) belong to this
  // operation only. The old access token is remembered before expiry so the first attempt can be
  // matched against it.
  for (const Op& op : ops) {
    server_->clearRequests();
    const QString oldAccess = storedAccess();
    server_->expireAccessTokens();
    op.call();
    const auto sent = server_->requests(QLatin1String(op.path));
    ASSERT_EQ(sent.size(), 2) << op.path;
    EXPECT_EQ(sent[0].status, 401) << op.path;
    EXPECT_EQ(sent[0].authorization, QStringLiteral("Bearer ") + oldAccess);
    EXPECT_NE(storedAccess(), oldAccess);
    EXPECT_EQ(sent[1].authorization, QStringLiteral("Bearer ") + storedAccess()) << op.path;
    EXPECT_LT(sent[1].status, 300) << op.path;
    EXPECT_EQ(server_->requests(QStringLiteral("/user/token_refresh/")).size(), 1) << op.path;
  }
  // These are side effects of the repeated calls that succeeded: postExp selected its title, the
  // upload passed the quota check, and the session survived without a dialog.
  EXPECT_EQ(exp_->selectedExpTitle(), QStringLiteral("새 실험"));
  EXPECT_TRUE(exp_->uploadWithinQuota());
  EXPECT_TRUE(users_->isLoggedin());
  EXPECT_EQ(dialogs_, 0);
}

// Only a 401 renews the tokens: a server error or a missing page must neither refresh nor,
// when the refresh token is no longer accepted, sign the user out.
TEST_F(ExpTest, OtherErrorAnswersNeverRefresh) {
  const fileData rec = record("a,b\n");
  struct Op {
    const char* path;
    std::function<void()> call;
  };
  // These are the failure results expected from the data source: an empty list, an empty id from
  // postExp, -1.0 for the size, and an upload that does not throw.
  const Op ops[] = {
      {"/experiments/senVix/", [&] { EXPECT_TRUE(wait(source().getMyExpList()).isEmpty()); }},
      {"/experiments/senVix/",
       [&] { EXPECT_TRUE(wait(source().postExp(QStringLiteral("x"))).isEmpty()); }},
      {"/experiments/getTotalSize/", [&] { EXPECT_EQ(wait(source().getTotalSize()), -1.0); }},
      {"/data_connection/uploadFile/", [&] { EXPECT_NO_THROW(wait(source().upload(rec))); }},
  };
  // Any refresh attempt would now sign the user out, so the logged-in state, the kept token and
  // the zero dialogs at the end prove that no refresh was tried.
  server_->revokeRefreshTokens();  // a refresh would now be refused and sign the user out
  // Two statuses times four operations give eight cases; each fault is limited to the operation's
  // path and to one answer.
  for (const int status : {500, 404}) {
    for (const Op& op : ops) {
      server_->clearRequests();
      server_->addFault({Fault::Status, QLatin1String(op.path), 1, status, "{}", {}});
      op.call();
      EXPECT_EQ(server_->requests(QLatin1String(op.path)).size(), 1) << op.path << " " << status;
      EXPECT_TRUE(server_->requests(QStringLiteral("/user/token_refresh/")).isEmpty())
          << op.path << " " << status;
    }
  }
  EXPECT_TRUE(users_->isLoggedin());
  EXPECT_FALSE(storedAccess().isEmpty());
  EXPECT_EQ(dialogs_, 0);
}

TEST_F(ExpTest, RepeatingIsBoundedAndAFailedRefreshGivesTheFailureResult) {
  // The server accepts every refresh but keeps answering 401: one repeat, then failure.
  server_->addFault({Fault::Status, QStringLiteral("/experiments/getTotalSize/"), 5, 401, {}, {}});
  EXPECT_EQ(wait(source().getTotalSize()), -1.0);
  EXPECT_EQ(server_->requests(QStringLiteral("/experiments/getTotalSize/")).size(), 2);
  EXPECT_EQ(server_->requests(QStringLiteral("/user/token_refresh/")).size(), 1);
  // The three unused 401 faults are dropped so they cannot answer the calls below.
  server_->clearFaults();

  // Refresh refused: failure results, tokens cleared, the dialog requested.
  server_->expireAccessTokens();
  // With the access token expired and the refresh token revoked, the first call's refresh is
  // refused. That clears the tokens and raises exactly one dialog.
  server_->revokeRefreshTokens();
  EXPECT_TRUE(wait(source().getMyExpList()).isEmpty());
  EXPECT_FALSE(users_->isLoggedin());
  EXPECT_TRUE(storedAccess().isEmpty());
  EXPECT_EQ(dialogs_, 1);
  // With no tokens left, the later calls still return their failure results, and the upload still
  // does not throw.
  EXPECT_TRUE(wait(source().postExp(QStringLiteral("x"))).isEmpty());
  EXPECT_NO_THROW(wait(source().upload(record("a,b\n"))));
}

// Both coroutines are started before either finishes, so both meet the expired token while the
// other is in flight. The test requires a single refresh between them.
TEST_F(ExpTest, SimultaneousCallsShareOneRefresh) {
  server_->expireAccessTokens();
  bool listDone = false, sizeDone = false;
  auto list = [&]() -> QCoro::Task<> {
    co_await exp_->getMyExpList();
    listDone = true;
  };
  auto size = [&]() -> QCoro::Task<> {
    co_await exp_->getTotalSize();
    sizeDone = true;
  };
  auto t1 = list();
  auto t2 = size();
  // spinUntil drives the event loop until both coroutines have set their flags.
  ASSERT_TRUE(testsupport::spinUntil([&] { return listDone && sizeDone; }));
  EXPECT_EQ(server_->requests(QStringLiteral("/user/token_refresh/")).size(), 1);
  EXPECT_EQ(exp_->myExpList().size(), 1);
  EXPECT_EQ(exp_->totalSize(), 0.0);
  EXPECT_TRUE(users_->isLoggedin());
  EXPECT_EQ(dialogs_, 0);
}

TEST_F(ExpTest, TotalSizeAcceptsAnyJsonNumber) {
  struct Case {
    QByteArray literal;
    double expected;
  };
  // Integer and fractional literals are read as numbers, while a quoted "12" and null give the
  // -1.0 failure value.
  const Case cases[] = {{"12.0", 12.0},       {"12", 12.0},     {"0.0", 0.0},  {"0", 0.0},
                        {"2990.25", 2990.25}, {"\"12\"", -1.0}, {"null", -1.0}};
  for (const Case& c : cases) {
    server_->setTotalSizeLiteral(c.literal);
    wait(exp_->getTotalSize());
    EXPECT_EQ(exp_->totalSize(), c.expected) << c.literal.constData();
  }
  server_->addFault({Fault::NonJson, {}, 1, 0, {}, {}});
  wait(exp_->getTotalSize());
  EXPECT_EQ(exp_->totalSize(), -1.0);
  // The 500 is queued before 7.5 is set, so this call gets the error (-1.0); the next call gets
  // 7.5.
  server_->addFault({Fault::Status, {}, 1, 500, "{}", {}});
  server_->setTotalSizeLiteral("7.5");
  wait(exp_->getTotalSize());
  EXPECT_EQ(exp_->totalSize(), -1.0);

  // No answer: the value stays and a diagnostic line names the failure.
  wait(exp_->getTotalSize());
  ASSERT_EQ(exp_->totalSize(), 7.5);
  // With the server stopped, the network failure keeps the last value (7.5), whereas the refusals
  // above replaced it with -1.0.
  server_->stop();
  wait(exp_->getTotalSize());
  EXPECT_EQ(exp_->totalSize(), 7.5);
  EXPECT_TRUE(logged(QStringLiteral("getTotalSize : Exception: network")));
}

TEST_F(ExpTest, NewExperimentBodyAndSelection) {
  // A pinned clock makes expStartDate exact to the millisecond: 10:15:00 and 123 ms becomes
  // "2024-10-24T10:15:00.123".
  VirtualScheduler clock(QDateTime(QDate(2024, 10, 24), QTime(10, 15, 0, 123)));
  // The registered view model is replaced by one whose clock is set before it is registered.
  ControllerRegistry::instance().remove<ExpInfoViewModel>();
  auto vm = std::make_unique<ExpInfoViewModel>();
  vm->setClock(&clock);
  exp_ = ControllerRegistry::instance().put(std::move(vm));

  EXPECT_TRUE(wait(exp_->postExp(QStringLiteral("새 실험"))));
  const auto bodies = server_->createdExperimentBodies();
  ASSERT_EQ(bodies.size(), 1);
  const QJsonObject b = bodies[0];
  EXPECT_EQ(b.value(QStringLiteral("isPrivate")), QJsonValue(QStringLiteral("1")));
  EXPECT_EQ(b.value(QStringLiteral("expTitle")), QJsonValue(QStringLiteral("새 실험")));
  EXPECT_EQ(b.value(QStringLiteral("expStartDate")),
            QJsonValue(QStringLiteral("2024-10-24T10:15:00.123")));
  EXPECT_EQ(b.value(QStringLiteral("expEndDate")), b.value(QStringLiteral("expStartDate")));
  EXPECT_EQ(b.value(QStringLiteral("expSummary")), QJsonValue(QStringLiteral("summary")));
  EXPECT_EQ(b.value(QStringLiteral("isSenvix")), QJsonValue(true));
  // expMethod is a JSON array held inside a string, so it is parsed a second time.
  const QJsonArray method =
      QJsonDocument::fromJson(b.value(QStringLiteral("expMethod")).toString().toUtf8()).array();
  ASSERT_EQ(method.size(), 1);
  EXPECT_TRUE(method[0]
                  .toObject()
                  .value(QStringLiteral("insert"))
                  .toString()
                  .startsWith(QStringLiteral("배경\n - 실험을 진행하게 된 배경")));
  const QJsonObject info = b.value(QStringLiteral("dataInfo")).toObject();
  // The nested dataInfo has its own isPrivate ("2"), which differs from the outer "1".
  EXPECT_EQ(info.value(QStringLiteral("isPrivate")), QJsonValue(QStringLiteral("2")));
  EXPECT_EQ(info.value(QStringLiteral("dataType")), QJsonValue(QStringLiteral("10")));
  EXPECT_EQ(info.value(QStringLiteral("samplingRate")), QJsonValue(50));
  const QString desc = info.value(QStringLiteral("fileDesc")).toString();
  EXPECT_TRUE(
      desc.startsWith(QStringLiteral("{\"Time (seconds)\":\"시간 정보 데이터\",\"PPG (dB)\"")))
      << desc.toStdString();
  EXPECT_TRUE(desc.endsWith(QStringLiteral("\"event\":\"데이터 수집구간의 정보\"}")));
  // fileDesc is a JSON object with twelve keys, from "Time (seconds)" to "event".
  EXPECT_EQ(QJsonDocument::fromJson(desc.toUtf8()).object().size(), 12);

  EXPECT_EQ(exp_->selectedExpTitle(), QStringLiteral("새 실험"));
  const QString newId = exp_->selectedExpId();
  EXPECT_FALSE(newId.isEmpty());

  // Refused (no title): the selection stays.
  EXPECT_FALSE(wait(exp_->postExp(QStringLiteral("  "))));
  EXPECT_EQ(exp_->selectedExpId(), newId);
  EXPECT_EQ(exp_->selectedExpTitle(), QStringLiteral("새 실험"));
  server_->stop();
  EXPECT_FALSE(wait(exp_->postExp(QStringLiteral("오프라인"))));
  EXPECT_EQ(exp_->selectedExpId(), newId);
}

TEST_F(ExpTest, UploadSendsFieldsInOrderAndTheBytes) {
  QByteArray bytes("Time (seconds),PPG (dB),event\n");
  // 2000 rows stepping 0.02 s (from 0.00 to 39.98) follow the header line.
  for (int i = 0; i < 2000; ++i) bytes += QByteArray::number(i * 0.02, 'f', 2) + ",0.5,0\n";
  bytes += QByteArray("\x00\xff\r\n", 4);  // bytes pass unchanged
  const fileData rec = record(bytes);
  int done = 0;
  wait(exp_->upload(rec, [&] { ++done; }));
  // The completion callback runs once per call.
  EXPECT_EQ(done, 1);
  EXPECT_TRUE(exp_->uploadWithinQuota());

  const auto sent = server_->requests(QStringLiteral("/data_connection/uploadFile/"));
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(sent[0].status, 201);
  EXPECT_TRUE(sent[0].contentType.startsWith(QStringLiteral("multipart/form-data")));
  QStringList names;
  for (const auto& p : sent[0].parts) names << p.name;
  // The parts must arrive in exactly this order, with the file part last.
  EXPECT_EQ(names, (QStringList{"expId", "eventLabel", "metaValue", "dataRowCount", "eventCount",
                                "dataFile"}));
  EXPECT_EQ(sent[0].parts[0].content, QByteArray::number(expId_));
  EXPECT_EQ(sent[0].parts[1].content, rec.eventInfo.toUtf8());
  const QJsonArray meta = QJsonDocument::fromJson(sent[0].parts[2].content).array();
  // metaValue is an array holding one array: created date, subject id, gender, age.
  EXPECT_EQ(meta, (QJsonArray{QJsonArray{"2024-10-24", "P1", "남", "26"}}));
  EXPECT_EQ(sent[0].parts[3].content, QByteArray("500"));
  EXPECT_EQ(sent[0].parts[4].content, rec.eventCount->toUtf8());
  EXPECT_EQ(sent[0].parts[5].fileName, rec.fileName);
  EXPECT_EQ(sent[0].parts[5].contentType, QStringLiteral("application/octet-stream"));
  EXPECT_EQ(sent[0].parts[5].content, bytes);
  EXPECT_EQ(server_->uploadedFile(expId_, rec.fileName), bytes);
  EXPECT_TRUE(server_->fileList(expId_).contains(rec.fileName));
  // The server's labels grow from 2 to 3 because the record's eventInfo carries label "2".
  EXPECT_EQ(server_->eventLabels(expId_).size(), 3) << "the new event joined the labels";

  // Without row count and event count neither field is sent.
  server_->clearRequests();
  fileData bare = rec;
  // Clearing the two optionals leaves their parts out, while the other parts keep their order.
  bare.dataRowCount.reset();
  bare.eventCount.reset();
  wait(exp_->upload(bare, [] {}));
  names.clear();
  const auto bareSent = server_->requests(QStringLiteral("/data_connection/uploadFile/"));
  ASSERT_EQ(bareSent.size(), 1);
  for (const auto& p : bareSent[0].parts) names << p.name;
  EXPECT_EQ(names, (QStringList{"expId", "eventLabel", "metaValue", "dataFile"}));
}

TEST_F(ExpTest, UploadFailures) {
  const fileData good = record("a,b\n1,2\n");
  // Returns the ServerError's text when the upload throws, and an empty string when it completes.
  auto failure = [&](const fileData& rec, int* done) -> QString {
    try {
      wait(exp_->upload(rec, [done] { ++*done; }));
    } catch (const ServerError& e) {
      return e.textForm();
    }
    return {};
  };
  int done = 0;

  fileData unknown = good;
  // Id 999 is unknown to the server: the upload throws "Exception: exp" and the callback is not
  // run.
  unknown.expId = QStringLiteral("999");
  EXPECT_EQ(failure(unknown, &done), QStringLiteral("Exception: exp"));
  EXPECT_EQ(done, 0);

  // Another refusal completes normally: only the experiment's file list tells.
  server_->addFault({Fault::Status, {}, 1, 500, "{\"detail\":\"disk full\"}", {}});
  EXPECT_EQ(failure(good, &done), QString());
  EXPECT_EQ(done, 1);

  // A file that cannot be read completes normally without sending.
  fileData missing = good;
  // The path is never written, so the file cannot be read. The upload ends without a request and
  // still runs the callback, which brings done to 2.
  missing.filePath = files_.filePath(QStringLiteral("gone.csv"));
  server_->clearRequests();
  EXPECT_EQ(failure(missing, &done), QString());
  EXPECT_TRUE(server_->requests().isEmpty());

  // A dropped connection throws "Exception: network", not the unknown-experiment text.
  server_->addFault({Fault::Drop, {}, 1, 0, {}, {}});
  const QString dropped = failure(good, &done);
  EXPECT_EQ(dropped, QStringLiteral("Exception: network"));
  EXPECT_FALSE(dropped.contains(QStringLiteral("Exception: exp")));
  server_->stop();
  EXPECT_EQ(failure(good, &done), QStringLiteral("Exception: network"));
  // Only the 500 refusal and the unreadable file ran the callback; the unknown experiment and both
  // network failures did not.
  EXPECT_EQ(done, 2);
}

TEST_F(ExpTest, UploadRespectsTheStorageLimit) {
  struct Case {
    QByteArray total;
    std::optional<double> fileSize;
    bool sent;
  };
  // Total plus file size decides the case. 2990 + 10 = 3000 is held back, while 2990 + 9.99 =
  // 2999.99 is sent. With no size, 3000 is held back and 2999.5 is sent. A NaN size is held back.
  const Case cases[] = {
      {"2990.0", 10.0, false},        {"2990.0", 9.99, true},       {"3000.0", std::nullopt, false},
      {"2999.5", std::nullopt, true}, {"5.0", std::nan(""), false},
  };
  for (const Case& c : cases) {
    server_->setTotalSizeLiteral(c.total);
    wait(exp_->getTotalSize());
    server_->clearRequests();
    fileData rec = record("a,b\n");
    rec.fileSize = c.fileSize;
    int done = 0;
    wait(exp_->upload(rec, [&] { ++done; }));
    // The callback runs whether or not the file was sent; only uploadWithinQuota and the request
    // count tell the two apart.
    EXPECT_EQ(done, 1);
    EXPECT_EQ(exp_->uploadWithinQuota(), c.sent) << c.total.constData();
    EXPECT_EQ(server_->requests(QStringLiteral("/data_connection/uploadFile/")).size(),
              c.sent ? 1 : 0)
        << c.total.constData();
  }
}

// A call whose 401 arrives after another call has already renewed the tokens repeats with
// the renewed ones: refreshing again with its spent refresh token would be refused and sign
// the user out.
TEST_F(ExpTest, ACallAnsweredAfterAnotherCallsRenewalUsesTheRenewedTokens) {
  server_->expireAccessTokens();
  // The size call's answer is delayed by 800 ms, so its 401 arrives after the list call has
  // already refreshed.
  server_->addFault({Fault::Delay,
                     QStringLiteral("/experiments/getTotalSize/"),
                     1,
                     0,
                     {},
                     std::chrono::milliseconds(800)});
  std::optional<double> size;
  std::optional<qsizetype> experiments;
  auto sizeCall = [&]() -> QCoro::Task<> { size = co_await source().getTotalSize(); };
  auto listCall = [&]() -> QCoro::Task<> {
    const QList<Experiments> list = co_await source().getMyExpList();
    experiments = list.size();
  };
  // The slow call starts first, so its request leaves with the old token before the refresh.
  auto slow = sizeCall();
  auto quick = listCall();
  ASSERT_TRUE(testsupport::spinUntil([&] { return size && experiments; }));
  EXPECT_EQ(*experiments, 1);
  EXPECT_EQ(*size, 0.0);
  const auto sizeCalls = server_->requests(QStringLiteral("/experiments/getTotalSize/"));
  ASSERT_EQ(sizeCalls.size(), 2);
  EXPECT_EQ(sizeCalls[0].status, 401);
  // The repeat carries the token that is stored now, and only one refresh was made, so the size
  // call did not refresh again with the spent refresh token.
  EXPECT_EQ(sizeCalls[1].authorization, QStringLiteral("Bearer ") + storedAccess());
  EXPECT_EQ(server_->requests(QStringLiteral("/user/token_refresh/")).size(), 1);
  EXPECT_TRUE(users_->isLoggedin());
  EXPECT_EQ(dialogs_, 0);
}

// Only a 200 carries a result; any other success status is the call's failure result.
TEST_F(ExpTest, SuccessStatusesOtherThan200GiveTheFailureResult) {
  for (const int status : {200, 201, 202}) {
    // Only a 200 counts as success; 201 and 202 must give each call's failure result.
    const bool ok = status == 200;
    server_->addFault({Fault::Status,
                       QStringLiteral("/experiments/getTotalSize/"),
                       1,
                       status,
                       R"({"totalDataSize":3.5})",
                       {}});
    EXPECT_EQ(wait(source().getTotalSize()), ok ? 3.5 : -1.0) << status;
    server_->addFault({Fault::Status,
                       QStringLiteral("/experiments/senVix/"),
                       1,
                       status,
                       R"({"success":true,"expData":[{"expId":5,"expTitle":"x"}]})",
                       {}});
    EXPECT_EQ(wait(source().getMyExpList()).size(), ok ? 1 : 0) << status;
    // postExp reads expId 9 from this answer, so its id is non-empty only when the status is 200.
    server_->addFault({Fault::Status,
                       QStringLiteral("/experiments/senVix/"),
                       1,
                       status,
                       R"({"expId":9,"expTitle":"x"})",
                       {}});
    EXPECT_EQ(wait(source().postExp(QStringLiteral("x"))).isEmpty(), !ok) << status;
  }
}

}  // namespace

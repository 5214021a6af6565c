// The HTTP client's limits against a scripted bad server on 127.0.0.1 (real sockets), timed by
// the virtual clock: a server dripping its answer, a slow upload answer, an oversized answer.

#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>

#include "core/virtual_scheduler.h"
#include "dataSource/http_client.h"
#include "support/task_runner.h"

namespace {

using namespace std::chrono_literals;
using testsupport::spinUntil;

// Accepts one connection and reads the whole request; the test then writes what it likes.
class ScriptedServer {
 public:
  ScriptedServer() {
    EXPECT_TRUE(server_.listen(QHostAddress::LocalHost));
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      socket_ = server_.nextPendingConnection();
      QObject::connect(socket_, &QTcpSocket::readyRead, [this] { request_ += socket_->readAll(); });
    });
  }
  QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }

  // True once the request's headers and `bodyBytes` of body arrived.
  bool requestArrived(qsizetype bodyBytes = 0) {
    return spinUntil([&] {
      const qsizetype end = request_.indexOf("\r\n\r\n");
      return end >= 0 && request_.size() - end - 4 >= bodyBytes;
    });
  }
  void write(const QByteArray& bytes) {
    socket_->write(bytes);
    socket_->flush();
  }

 private:
  QTcpServer server_;
  QTcpSocket* socket_ = nullptr;
  QByteArray request_;
};

class HttpLimitsTest : public ::testing::Test {
 protected:
  void SetUp() override { client_.setBaseUrl(server_.url()); }

  // Starts the call; the result lands in `result_`.
  void start(HttpRequest request) {
    task_ = [](HttpClient& c, HttpRequest r, std::optional<HttpResponse>* out) -> QCoro::Task<> {
      *out = co_await c.send(std::move(r));
    }(client_, std::move(request), &result_);
  }
  // Advances the virtual clock in one-second steps, letting the sockets work in between.
  void advanceSeconds(int seconds, const std::function<void()>& eachSecond = {}) {
    // The network thread's news (request sent, headers in) must reach the client before
    // virtual time runs, or a loaded machine sees a connect limit where none was hit.
    spinUntil([] { return false; }, 300ms);
    for (int i = 0; i < seconds && !result_; ++i) {
      if (eachSecond) eachSecond();
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      clock_.advance(1s);
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
  }

  ScriptedServer server_;
  VirtualScheduler clock_;
  HttpClient client_{&clock_};
  std::optional<HttpResponse> result_;
  QCoro::Task<> task_;
};

HttpRequest upload(const QByteArray& body) {
  HttpRequest r;
  r.method = "POST";
  r.path = QStringLiteral("/data_connection/uploadFile/");
  r.form = {HttpFormPart{QStringLiteral("dataFile"), body, QStringLiteral("a.csv"), {}}};
  r.slowAnswer = true;
  return r;
}

TEST_F(HttpLimitsTest, ADrippingAnswerEndsAtTheOverallDeadline) {
  start(HttpRequest{});
  ASSERT_TRUE(server_.requestArrived());
  server_.write("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n");
  int seconds = 0;
  advanceSeconds(120, [&] {
    ++seconds;
    server_.write("x");
  });
  ASSERT_TRUE(spinUntil([&] { return result_.has_value(); }));
  EXPECT_FALSE(result_->hasAnswer);
  EXPECT_EQ(result_->error, HttpErrorKind::ReceiveTimeout);
  EXPECT_GE(seconds, 59);
  EXPECT_LE(seconds, 61);
}

TEST_F(HttpLimitsTest, AnUploadAnswerIsAwaitedUpToTenMinutes) {
  const QByteArray body(200000, 'a');
  start(upload(body));
  ASSERT_TRUE(server_.requestArrived(body.size()));
  advanceSeconds(9 * 60);  // storing a large file takes the server a while
  ASSERT_FALSE(result_.has_value());
  server_.write("HTTP/1.1 201 Created\r\nContent-Length: 2\r\n\r\n{}");
  ASSERT_TRUE(spinUntil([&] { return result_.has_value(); }));
  EXPECT_TRUE(result_->isSuccess()) << result_->errorText.toStdString();
}

TEST_F(HttpLimitsTest, AnUploadWithoutAnswerEndsAfterTenMinutes) {
  start(upload("a,b\n"));
  ASSERT_TRUE(server_.requestArrived(4));
  advanceSeconds(11 * 60);
  ASSERT_TRUE(result_.has_value());
  EXPECT_EQ(result_->error, HttpErrorKind::ReceiveTimeout);
}

TEST_F(HttpLimitsTest, AnOversizedAnswerIsAnErrorLoggedBySizeOnly) {
  start(HttpRequest{});
  ASSERT_TRUE(server_.requestArrived());
  server_.write("HTTP/1.1 200 OK\r\nContent-Length: 300000000\r\n\r\n");
  server_.write(QByteArray(64 * 1024, '7'));
  ASSERT_TRUE(spinUntil([&] { return result_.has_value(); }));
  EXPECT_FALSE(result_->hasAnswer);
  EXPECT_TRUE(result_->body.isEmpty());
  EXPECT_TRUE(result_->errorText.contains(QStringLiteral("300000000")))
      << result_->errorText.toStdString();
}

TEST_F(HttpLimitsTest, AnUndeclaredOversizedAnswerIsCutOff) {
  start(HttpRequest{});
  ASSERT_TRUE(server_.requestArrived());
  server_.write("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
  const QByteArray chunk(1024 * 1024, '{');
  for (int i = 0; i < 20 && !result_; ++i) {
    server_.write(chunk);
    spinUntil([&] { return result_.has_value(); }, 50ms);
  }
  ASSERT_TRUE(spinUntil([&] { return result_.has_value(); }));
  EXPECT_FALSE(result_->hasAnswer);
  EXPECT_TRUE(result_->body.isEmpty());
  EXPECT_TRUE(result_->errorText.contains(QStringLiteral("above the limit")))
      << result_->errorText.toStdString();
}

}  // namespace

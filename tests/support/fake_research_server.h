#pragma once
// A research server on 127.0.0.1 for tests and for trying the program end to end: accounts
// (confirmed and unconfirmed e-mail), expiring access tokens and rotating refresh tokens,
// experiments with labels and file lists, the stored size, multipart uploads kept on disk or
// in memory, plus fault switches (a forced status, a delay, a dropped connection, a body that
// is not JSON) for the next matching calls. Plain HTTP, or HTTPS with a given certificate.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>

namespace fakeserver {

struct Options {
  int port = 0;               // 0: any free port
  QString certPath, keyPath;  // both set: HTTPS
  QString storageDir;         // uploaded files are written here; empty: kept in memory
  std::chrono::seconds accessTokenLifetime{300};
};

struct FormPart {
  QString name;
  QByteArray content;
  QString fileName;
  QString contentType;
};

// One request as the server received it.
struct ReceivedRequest {
  QString method;
  QString path;
  QString authorization;
  QString contentType;
  QByteArray body;        // raw body (not for multipart)
  QList<FormPart> parts;  // multipart parts in the order received
  int status = 0;         // what the server answered (0: connection dropped)
};

enum class Fault {
  Status,   // answer `status` with `body` (401 with a token error when no body is given)
  Delay,    // wait `delay`, then answer normally
  Drop,     // close the connection without a complete answer
  NonJson,  // answer 200 with a body that is not JSON
};

struct FaultSpec {
  Fault kind = Fault::Status;
  QString pathPrefix;  // empty: any path
  int count = 1;       // how many matching calls it applies to
  int status = 401;
  QByteArray body;
  std::chrono::milliseconds delay{0};
};

class FakeResearchServer {
 public:
  explicit FakeResearchServer(Options options = {});
  ~FakeResearchServer();
  FakeResearchServer(const FakeResearchServer&) = delete;
  FakeResearchServer& operator=(const FakeResearchServer&) = delete;

  // Binds 127.0.0.1 and serves on a thread of its own. False when it cannot.
  bool start();
  void stop();
  int port() const;
  bool isTls() const;
  QString baseUrl() const;  // "http(s)://127.0.0.1:PORT"

  // --- accounts -------------------------------------------------------------------------------
  // Returns the new user's id.
  qint64 addAccount(const QString& userid, const QString& password, const QString& email,
                    bool emailConfirmed = true);
  void confirmEmail(const QString& userid);
  // Sign-in answers of this account carry "message" and no tokens.
  void setLoginMessage(const QString& userid, const QString& message);
  // Makes the sign-in answer's userData carry `value` under `key` (bad data tests).
  void setUserDataOverride(const QString& userid, const QString& key, const QJsonValue& value);
  // Issues a fresh token pair as a sign-in would: {access, refresh}.
  QPair<QString, QString> issueTokens(const QString& userid);
  // Every access token issued so far stops working (as if its lifetime ended).
  void expireAccessTokens();
  void revokeRefreshTokens();
  bool hasAccount(const QString& userid) const;

  // --- experiments ----------------------------------------------------------------------------
  // labels: (code, description) pairs. Returns the experiment id.
  qint64 addExperiment(const QString& ownerUserid, const QString& title,
                       const QList<QPair<QString, QString>>& labels,
                       const QStringList& fileList = {});
  // Raw object for an experiment in the list (tests of unusual values); replaces keys.
  void setExperimentField(qint64 expId, const QString& key, const QJsonValue& value);
  QStringList fileList(qint64 expId) const;
  QJsonArray eventLabels(qint64 expId) const;
  QList<QJsonObject> createdExperimentBodies() const;  // bodies of POST /experiments/senVix/
  // The JSON text of "totalDataSize" instead of the computed value (e.g. "12" or "12.0").
  void setTotalSizeLiteral(const QByteArray& literal);
  // Bytes of an uploaded file, by experiment and name.
  QByteArray uploadedFile(qint64 expId, const QString& fileName) const;

  // The demo data: account "demo" (e-mail confirmed, password `password`) owning "데모 실험".
  void addDemoData(const QString& password = QStringLiteral("senvix-demo"));

  // --- faults and observation -----------------------------------------------------------------
  void addFault(const FaultSpec& fault);
  void clearFaults();
  QList<ReceivedRequest> requests() const;
  QList<ReceivedRequest> requests(const QString& path) const;
  void clearRequests();

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

// Makes a test CA and a server certificate for 127.0.0.1/localhost signed by it, with the
// openssl command: files ca.pem, server.pem, server.key in `dir`. Also a self-signed
// other.pem/other.key that nobody trusts. False (with `error`) when openssl fails.
bool makeTestCertificates(const QString& dir, QString* error = nullptr);

}  // namespace fakeserver

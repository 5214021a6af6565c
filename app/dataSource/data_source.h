#pragma once
// Research server calls: accounts (sign in, sign up, token check and refresh) and the user's
// experiments (list, create, stored size, upload). Each data source owns its HTTP client.

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "dataSource/http_client.h"
#include "dataSource/server_error.h"
#include "model/experiment.h"
#include "model/file_data.h"
#include "model/user.h"
#include "service/token_service.h"

class DataSourceUser : public QObject {
  Q_OBJECT
 public:
  explicit DataSourceUser(std::unique_ptr<HttpClient> client = nullptr, QObject* parent = nullptr);

  HttpClient& httpClient() { return *httpClient_; }

  // Sign in. One user on success (tokens stored unless the answer carries a "message"), empty
  // when refused with 2xx. Throws ServerError "network", "error", "email" or "fail".
  QCoro::Task<QList<User>> getUser(QString userid, QString password);
  // Sign up. Empty list on success; nullopt when the refusal body is not a JSON object.
  // Throws ServerError whose message is the server's field error ("[text]").
  QCoro::Task<std::optional<QList<User>>> setUser(QString userid, QString password,
                                                  QString username, QString email,
                                                  QString organizationCategory,
                                                  QString organizationName, QString departmentName);
  // Verifies the access token; any client error falls back to refreshing.
  QCoro::Task<QList<User>> checkToken(QString access, QString refresh);
  // New tokens for the refresh token. Empty when refused (tokens cleared; a 401 also asks for
  // the "로그인 만료" dialog). Throws ServerError when there was no answer.
  QCoro::Task<QList<User>> refreshAccessToken(QString refresh);

 private:
  std::unique_ptr<HttpClient> httpClient_;
};

// Renews the tokens after a 401 and tells whether somebody is signed in afterwards.
using TokenRefresher = std::function<QCoro::Task<bool>(QString refresh)>;

class DataSourceExperiments : public QObject {
  Q_OBJECT
 public:
  // A 401 is followed by at most this many refresh-and-repeat rounds per call.
  static constexpr int kMaxRefreshRounds = 1;

  DataSourceExperiments(TokenRefresher refresher, std::unique_ptr<HttpClient> client = nullptr,
                        Scheduler* clock = nullptr, QObject* parent = nullptr);

  HttpClient& httpClient() { return *httpClient_; }

  // Experiments in server order; empty on any refusal. Throws ServerError when there was no
  // answer.
  QCoro::Task<QList<Experiments>> getMyExpList();
  // The server's answer object for a new experiment; empty object on refusal.
  QCoro::Task<QJsonObject> postExp(QString expTitle);
  // Stored data in MiB; -1 on refusal.
  QCoro::Task<double> getTotalSize();
  // Uploads the record's raw file. Throws ServerError "exp" when the experiment is not on the
  // server, ServerError "network" when there was no answer; other refusals complete normally.
  QCoro::Task<> upload(fileData record);

  // The JSON body of a new experiment, dated `now` (exposed for tests).
  static QJsonObject newExperimentBody(const QString& expTitle, const QDateTime& start,
                                       const QDateTime& end);

 private:
  // One try of a call with the given access token: its result, or nullopt when the server
  // answered 401.
  QCoro::Task<std::optional<QList<Experiments>>> getMyExpListOnce(QString access);
  QCoro::Task<std::optional<QJsonObject>> postExpOnce(QString expTitle, QString access);
  QCoro::Task<std::optional<double>> getTotalSizeOnce(QString access);
  QCoro::Task<std::optional<bool>> uploadOnce(fileData record, QString access);

  // The refresh-and-repeat rule shared by the experiment calls: reads the stored tokens, tries
  // the call, and after a 401 renews the tokens and tries again, or gives `failure`.
  template <class T>
  QCoro::Task<T> withRefresh(std::function<QCoro::Task<std::optional<T>>(QString access)> once,
                             T failure);
  // After a 401: whether to send the call again.
  QCoro::Task<bool> renewAfter401(tokenService::Tokens tokensAtStart, int round);
  QDateTime now() const;

  TokenRefresher refresher_;
  std::unique_ptr<HttpClient> httpClient_;
  Scheduler* clock_;
  std::unique_ptr<Scheduler> ownClock_;
};

/*
 * Two thin repositories, each owning one data source and forwarding every call to it unchanged.
 * Each method returns the data source's own task, so awaiting it gives the caller exactly the data
 * source's result. UserRepository accepts an injected source or builds a default one.
 * ExpRepository always builds its own experiments source from the token refresher and optional
 * clock.
 */
#pragma once
// Repositories: the controllers' door to the data sources; same operations, same results.

#include <memory>

#include "dataSource/data_source.h"

class UserRepository {
 public:
  // A null argument is replaced by a default DataSourceUser, so dataSource_ is never null.
  explicit UserRepository(std::unique_ptr<DataSourceUser> dataSource = nullptr)
      : dataSource_(dataSource ? std::move(dataSource) : std::make_unique<DataSourceUser>()) {}

  // The reference stays valid only as long as this repository owns the source.
  DataSourceUser& dataSource() { return *dataSource_; }

  QCoro::Task<QList<User>> getUser(QString userid, QString password) {
    return dataSource_->getUser(userid, password);
  }
  QCoro::Task<std::optional<QList<User>>> setUser(QString userid, QString password,
                                                  QString username, QString email,
                                                  QString organizationCategory,
                                                  QString organizationName,
                                                  QString departmentName) {
    return dataSource_->setUser(userid, password, username, email, organizationCategory,
                                organizationName, departmentName);
  }
  QCoro::Task<QList<User>> checkToken(QString access, QString refresh) {
    return dataSource_->checkToken(access, refresh);
  }
  QCoro::Task<QList<User>> refreshAccessToken(QString refresh) {
    return dataSource_->refreshAccessToken(refresh);
  }

 private:
  std::unique_ptr<DataSourceUser> dataSource_;
};

class ExpRepository {
 public:
  // Creates its data source with a new HTTP client; `refresher` renews tokens after a 401.
  explicit ExpRepository(TokenRefresher refresher, Scheduler* clock = nullptr)
      : dataSource_(std::make_unique<DataSourceExperiments>(std::move(refresher), nullptr, clock)) {
  }

  DataSourceExperiments& dataSource() { return *dataSource_; }

  QCoro::Task<QList<Experiments>> getMyExpList() { return dataSource_->getMyExpList(); }
  QCoro::Task<QJsonObject> postExp(QString expTitle) { return dataSource_->postExp(expTitle); }
  QCoro::Task<double> getTotalSize() { return dataSource_->getTotalSize(); }
  QCoro::Task<> upload(fileData record) { return dataSource_->upload(record); }

 private:
  std::unique_ptr<DataSourceExperiments> dataSource_;
};

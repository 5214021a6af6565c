/*
 * Serves the token functions through one shared Store that runs key-store operations strictly one
 * at a time. Each public coroutine enqueues one operation that chains two key-store calls,
 * completes its Completion in the last callback and then calls the operation's done, which starts
 * the next queued operation. QtKeychain jobs are used until one reports that no key store exists;
 * from then on, or after useMemoryStore, the in-memory map serves the rest of the process.
 */
#include "service/token_service.h"

#include <QCoreApplication>
#include <QHash>

#include <qt6keychain/keychain.h>

#include <deque>
#include <functional>

#include "core/diag.h"
#include "service/completion.h"

namespace tokenService {
namespace {

// One queued key-store operation; calls `done` when finished.
using Op = std::function<void(std::function<void()> done)>;

class Store {
 public:
  static Store& instance() {
    static Store s;
    return s;
  }

  QString service = QStringLiteral("Senvix PPG");
  bool memoryOnly = false;
  QHash<QString, QString> memory;

  // Only an idle store starts the operation at once; otherwise it waits until the running
  // operation calls its done.
  void enqueue(Op op) {
    queue_.push_back(std::move(op));
    if (!busy_) runNext();
  }

  // Writes/reads/deletes one entry; `done` gets the value read ("" when missing).
  void write(const QString& key, const QString& value, std::function<void()> done) {
    if (memoryOnly) {
      memory.insert(key, value);
      done();
      return;
    }
    auto* job = new QKeychain::WritePasswordJob(service);
    // The job deletes itself once finished; the library's own plaintext fallback is off, so the
    // memory map is the only fallback.
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(key);
    job->setTextData(value);
    QObject::connect(job, &QKeychain::Job::finished, [this, key, value, done](QKeychain::Job* j) {
      // When fallBack has just switched to memory, the repeated call takes the memory branch and
      // calls done there, so done still runs once for this write.
      if (j->error() != QKeychain::NoError && fallBack(j)) {
        write(key, value, done);
        return;
      }
      if (j->error() != QKeychain::NoError) {
        diag(QStringLiteral("token store: cannot save %1: %2").arg(key, j->errorString()));
      }
      done();
    });
    job->start();
  }

  void read(const QString& key, std::function<void(QString)> done) {
    if (memoryOnly) {
      done(memory.value(key));
      return;
    }
    auto* job = new QKeychain::ReadPasswordJob(service);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(key);
    QObject::connect(job, &QKeychain::Job::finished, [this, key, done](QKeychain::Job* j) {
      // A missing entry is an ordinary empty result and is checked before fallBack, so it never
      // switches the store to memory.
      if (j->error() == QKeychain::EntryNotFound) {
        done(QString());
        return;
      }
      if (j->error() != QKeychain::NoError && fallBack(j)) {
        read(key, done);
        return;
      }
      if (j->error() != QKeychain::NoError) {
        diag(QStringLiteral("token store: cannot read %1: %2").arg(key, j->errorString()));
        done(QString());
        return;
      }
      done(static_cast<QKeychain::ReadPasswordJob*>(j)->textData());
    });
    job->start();
  }

  void remove(const QString& key, std::function<void()> done) {
    if (memoryOnly) {
      memory.remove(key);
      done();
      return;
    }
    auto* job = new QKeychain::DeletePasswordJob(service);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(key);
    QObject::connect(job, &QKeychain::Job::finished, [this, key, done](QKeychain::Job* j) {
      // Deleting an entry that is not there counts as success and is neither retried nor logged.
      if (j->error() != QKeychain::NoError && j->error() != QKeychain::EntryNotFound &&
          fallBack(j)) {
        remove(key, done);
        return;
      }
      if (j->error() != QKeychain::NoError && j->error() != QKeychain::EntryNotFound) {
        diag(QStringLiteral("token store: cannot delete %1: %2").arg(key, j->errorString()));
      }
      done();
    });
    job->start();
  }

 private:
  // A key store that is missing altogether switches this run to memory (once, with one
  // diagnostic line). A refusal by an existing store (locked, access denied) does not.
  bool fallBack(QKeychain::Job* job) {
    // Only these three errors mean the store is missing; any other error is logged by the caller
    // and the key store stays in use.
    switch (job->error()) {
      case QKeychain::NoBackendAvailable:
      case QKeychain::NotImplemented:
      case QKeychain::OtherError:
        break;
      default:
        return false;
    }
    if (!memoryOnly) {
      memoryOnly = true;
      diag(QStringLiteral("token store: no secure key store available (%1); login tokens are "
                          "kept in memory for this run only")
               .arg(job->errorString()));
    }
    return true;
  }

  // busy_ stays true until the queue is empty; an operation that never calls its done keeps every
  // later one waiting. In memory mode done is called synchronously, so queued operations run back
  // to back inside this call.
  void runNext() {
    if (queue_.empty()) {
      busy_ = false;
      return;
    }
    busy_ = true;
    Op op = std::move(queue_.front());
    queue_.pop_front();
    op([this]() { runNext(); });
  }

  std::deque<Op> queue_;
  bool busy_ = false;
};

}  // namespace

QCoro::Task<> saveTokens(QString access, QString refresh) {
  Completion<bool> finished;
  // The refresh write starts inside the access write's callback, and finished is completed only
  // after both, so the awaiting coroutine resumes after both writes.
  Store::instance().enqueue([access, refresh, finished](std::function<void()> done) {
    Store& s = Store::instance();
    s.write(QLatin1String(kAccessKey), access, [refresh, finished, done]() {
      Store::instance().write(QLatin1String(kRefreshKey), refresh, [finished, done]() {
        finished.complete(true);
        done();
      });
    });
  });
  co_await finished;
}

QCoro::Task<Tokens> getTokens() {
  Completion<Tokens> finished;
  Store::instance().enqueue([finished](std::function<void()> done) {
    Store::instance().read(QLatin1String(kAccessKey), [finished, done](QString access) {
      // Failed or missing reads arrive as empty strings, so the map always holds both keys.
      Store::instance().read(QLatin1String(kRefreshKey), [access, finished, done](QString refresh) {
        Tokens tokens;
        tokens.insert(QLatin1String(kAccessKey), access);
        tokens.insert(QLatin1String(kRefreshKey), refresh);
        finished.complete(tokens);
        done();
      });
    });
  });
  co_return co_await finished;
}

QCoro::Task<> clearTokens() {
  Completion<bool> finished;
  Store::instance().enqueue([finished](std::function<void()> done) {
    Store::instance().remove(QLatin1String(kAccessKey), [finished, done]() {
      Store::instance().remove(QLatin1String(kRefreshKey), [finished, done]() {
        finished.complete(true);
        done();
      });
    });
  });
  co_await finished;
}

// Applies to jobs started after the change; the memory map is not kept per service name.
void setServiceName(const QString& name) {
  Store::instance().service = name;
}
QString serviceName() {
  return Store::instance().service;
}

// Nothing switches back to the key store once this is set.
void useMemoryStore() {
  Store::instance().memoryOnly = true;
}

bool usesKeyStore() {
  return !Store::instance().memoryOnly;
}

}  // namespace tokenService

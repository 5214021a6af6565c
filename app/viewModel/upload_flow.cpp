/*
 * Uploads one catalogue recording. It finds the record's experiment, trims the record's event list
 * to the labels the experiment lacks, and sends it through the experiment controller. It then
 * reloads the user's list, the experiment list and the total stored size. The controllers are held
 * through QPointer across every await and checked after each suspension; losing one ends the flow
 * as a network failure. The final outcome is read from the refreshed experiment list, not from the
 * upload call itself.
 */
#include "viewModel/upload_flow.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>

#include <stdexcept>

#include "core/diag.h"
#include "dataSource/server_error.h"
#include "model/json_text.h"
#include "viewModel/exp_info_viewmodel.h"
#include "viewModel/tab_data_list_viewmodel.h"
#include "viewModel/user_viewmodel.h"

const Experiments* experimentOf(const QString& expId, const QList<Experiments>& list) {
  for (const Experiments& e : list) {
    if (e.expId == expId) return &e;
  }
  return nullptr;
}

std::optional<bool> isRecordUploaded(const fileData& record, const QList<Experiments>& list) {
  const Experiments* e = experimentOf(record.expId, list);
  // No experiment, or an experiment whose fileList is null, gives none; the flow turns that into
  // refused via value_or(false).
  if (!e || !e->fileList) return std::nullopt;
  return e->fileList->contains(record.fileName);
}

QString eventsNewTo(const QString& eventInfo, const Experiments& experiment) {
  QStringList known;
  for (const QVariantMap& label : experiment.labels()) {
    known << label.value(QStringLiteral("eventName")).toString();
  }
  QList<QPair<QString, QString>> remaining;
  const auto members = jsonObjectMembers(eventInfo.toUtf8());
  for (const auto& [code, value] : members.value_or(QList<QPair<QString, QByteArray>>{})) {
    if (known.contains(code)) continue;
    // Each raw member value is wrapped in brackets, so any JSON value (even a bare string or
    // number) parses as a one-element array. Strings keep their plain text and other values keep
    // their JSON text. Example: with label A known, {"A":"x","B":3} keeps only B.
    const QJsonValue decoded = QJsonDocument::fromJson("[" + value + "]").array().first();
    remaining.append({code, decoded.isString() ? decoded.toString() : jsonValueText(decoded)});
  }
  return orderedJsonObjectText(remaining);
}

QCoro::Task<UploadOutcome> uploadRecording(DataListViewModel* dataList, ExpInfoViewModel* expInfo,
                                           UserViewModel* users, qint64 recordId,
                                           UploadReload reload, QString consoleLine,
                                           std::function<void()> onStorageFull) {
  QPointer<DataListViewModel> list = dataList;
  QPointer<ExpInfoViewModel> exp = expInfo;
  QPointer<UserViewModel> user = users;
  // Missing controllers are reported as network, the catch-all failure.
  if (!list || !exp) co_return UploadOutcome::network;
  const int index = list->indexOfId(recordId);
  if (index < 0) co_return UploadOutcome::unknownRecord;
  // This check comes before beginUpload, which returns false in both cases, so the same record
  // gives alreadyRunning rather than busy.
  if (list->uploadingId() == recordId) co_return UploadOutcome::alreadyRunning;
  if (!list->beginUpload(recordId)) co_return UploadOutcome::busy;

  // The record is copied because the list may be reloaded during the awaits, and the trimmed event
  // list must not reach the in-memory catalogue row.
  fileData record = list->fileDataList()[index];
  std::optional<UploadOutcome> failure;
  bool storageFull = false;
  try {
    const Experiments* experiment = experimentOf(record.expId, exp->myExpList());
    // The catch looks for this "exp" code in the exception text to pick experimentMissing instead
    // of network.
    if (!experiment || !experiment->eventlabel) throw ServerError(QStringLiteral("exp"));
    // Only the events the experiment does not know yet; the catalogue keeps the full list.
    record.eventInfo = eventsNewTo(record.eventInfo, *experiment);
    diag(consoleLine);
    // Arguments are built before the co_await: GCC 12 mishandles temporaries with destructors
    // inside a co_await expression.
    std::function<void()> onDone = [list]() {
      if (list) list->uploadComplete();
    };
    QCoro::Task<> upload = exp->upload(record, onDone);
    co_await std::move(upload);
    // Either controller may be destroyed while the upload is awaited; throwing here routes that
    // case to network.
    if (!exp || !list) throw std::runtime_error("the upload's controllers went away");
    // A storage-full result does not stop the flow: the list, experiment and size refreshes still
    // run, and the outcome is reported at the end.
    if (!exp->uploadWithinQuota()) {
      storageFull = true;
      if (onStorageFull) onStorageFull();
    }
    std::optional<qint64> reloadUser;
    if (user && user->isLoggedin()) reloadUser = user->userId();
    // With firstUser, a sign-in that has vanished fails the upload; with whenSignedIn, the list
    // reload is simply skipped.
    if (reload == UploadReload::firstUser && !reloadUser) {
      throw std::runtime_error("nobody is signed in any more");
    }
    if (reloadUser) list->loadDatas(reloadUser);
    co_await exp->getMyExpList();
    if (!exp) throw std::runtime_error("the experiment controller went away");
    co_await exp->getTotalSize();
  } catch (const std::exception& e) {
    const QString text = QString::fromUtf8(e.what());
    diag(QStringLiteral("upload failed: ") + text);
    // Every other exception, including the runtime errors thrown above for vanished controllers or
    // user, becomes network.
    failure = text.contains(QStringLiteral("Exception: exp")) ? UploadOutcome::experimentMissing
                                                              : UploadOutcome::network;
  }
  // This clears the marker even if onDone already did; it runs on both the success and failure
  // paths once beginUpload has succeeded.
  if (list) list->uploadComplete();
  // Precedence is: an exception first, then storageFull, then the server's file list check.
  if (failure) co_return *failure;
  if (storageFull) co_return UploadOutcome::storageFull;
  if (!exp) co_return UploadOutcome::network;
  co_return isRecordUploaded(record, exp->myExpList()).value_or(false) ? UploadOutcome::uploaded
                                                                       : UploadOutcome::refused;
}

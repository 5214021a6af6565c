#pragma once
// Upload of one catalogue recording into the experiment it was made for: one running upload
// at a time (kept by record id), only the event labels the experiment lacks are sent, the
// storage limit is respected, and afterwards the list, the experiments and the stored size are
// refreshed. The saved-data screens and `senvix_ppg data upload` run this same flow; the
// screens turn the outcome into their dialogs.
//
// The flow belongs to the controllers, not to a screen: closing the screen that started it
// does not cut it short, and it stops quietly when the controllers themselves go away.

#include <QList>
#include <QString>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "model/experiment.h"
#include "model/file_data.h"

class DataListViewModel;
class ExpInfoViewModel;
class UserViewModel;

enum class UploadOutcome {
  uploaded,           // the experiment's file list now holds the file
  refused,            // the call completed, but the server does not list the file
  storageFull,        // file size plus stored size reach the limit: nothing was sent
  experimentMissing,  // the experiment is not on the server (or has no labels)
  network,            // no answer, or the flow itself failed
  busy,               // another recording is being uploaded: nothing started
  alreadyRunning,     // this recording is being uploaded already: ignored
  unknownRecord,      // no catalogue row with that id in the loaded list
};

// Which user's list is reloaded after the upload: the signed-in user when there is one, or
// the first signed-in user without a check (no user then fails the upload as "network").
enum class UploadReload { whenSignedIn, firstUser };

// The experiment of `expId` in `list` (the first one), or nullptr.
const Experiments* experimentOf(const QString& expId, const QList<Experiments>& list);

// Whether the record's file is on the server: none when its experiment is not in the list or
// has no file list.
std::optional<bool> isRecordUploaded(const fileData& record, const QList<Experiments>& list);

// The record's event list (a JSON object text) reduced to the codes that are not the
// "eventName" of any label of `experiment`, in the record's own order. Not an object: "{}".
QString eventsNewTo(const QString& eventInfo, const Experiments& experiment);

// Runs the upload of the loaded record `recordId`. `consoleLine` is the diagnostic line written
// just before the server call; `onStorageFull` is called as soon as the limit refuses it.
QCoro::Task<UploadOutcome> uploadRecording(DataListViewModel* dataList, ExpInfoViewModel* expInfo,
                                           UserViewModel* users, qint64 recordId,
                                           UploadReload reload, QString consoleLine,
                                           std::function<void()> onStorageFull = {});

#pragma once
// The signed-in user's catalogue rows as observable state for the saved-data screens, and the
// one recording whose upload is running. The running upload is kept by record id, not by row
// position: deleting or reloading rows during an upload must not move the marker to another
// recording.

#include <QList>
#include <QObject>

#include <optional>

#include <qcoro/qcorotask.h>

#include "core/controller_registry.h"
#include "model/file_data.h"
#include "service/database_helper.h"

class DataListViewModel : public QObject, public Controller {
  Q_OBJECT
 public:
  explicit DataListViewModel(QObject* parent = nullptr);

  DatabaseHelper& dbHelper() { return dbHelper_; }
  const QList<fileData>& fileDataList() const { return fileDataList_; }
  // Records in the list may be changed in memory (upload flag, reduced event list); the table
  // is not touched.
  QList<fileData>& fileDataListMutable() { return fileDataList_; }
  // Id of the record whose upload is running; none when no upload runs.
  std::optional<qint64> uploadingId() const { return uploadingId_; }
  // Position of that record in fileDataList; none when no upload runs or its row is gone.
  std::optional<int> uploadingIndex() const;
  // Index of the record with `id` in fileDataList, or -1.
  int indexOfId(qint64 id) const;

  // The catalogue work is local and finishes before these return; they are tasks so callers
  // can treat them like every other asynchronous operation (await or start and forget).
  QCoro::Task<> loadDatas(std::optional<qint64> userId);
  // Inserts the row (the end of a measurement run) and reloads the user's list. Returns the
  // new id, -1 when the insert failed (the list is reloaded anyway).
  QCoro::Task<qint64> addData(fileData record, std::optional<qint64> userId);
  // Removes the row and its raw file, then reloads. Rows removed, or -1.
  QCoro::Task<int> deleteData(qint64 id, std::optional<qint64> userId);

  // Marks the record's upload as running. False (nothing changes) when an upload is already
  // running, whether of this record or of another one.
  bool beginUpload(qint64 id);
  void uploadComplete();

 signals:
  // Any change of the controller (screens rebuild).
  void changed();
  void fileDataListChanged();
  void uploadingIndexChanged();

 private:
  void setUploadingId(std::optional<qint64> id);

  DatabaseHelper dbHelper_;
  QList<fileData> fileDataList_;
  std::optional<qint64> uploadingId_;
};

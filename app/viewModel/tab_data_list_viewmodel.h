#pragma once
// The signed-in user's catalogue rows as observable state for the saved-data screens, and the
// one row whose upload is running.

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
  std::optional<int> uploadingIndex() const { return uploadingIndex_; }

  // The catalogue work is local and finishes before these return; they are tasks so callers
  // can treat them like every other asynchronous operation (await or start and forget).
  QCoro::Task<> loadDatas(std::optional<qint64> userId);
  // Inserts the row (the end of a measurement run) and reloads the user's list. Returns the
  // new id, -1 when the insert failed (the list is reloaded anyway).
  QCoro::Task<qint64> addData(fileData record, std::optional<qint64> userId);
  // Removes the row and its raw file, then reloads. Rows removed, or -1.
  QCoro::Task<int> deleteData(qint64 id, std::optional<qint64> userId);

  void toggleUploadingIndex(int index);
  void uploadComplete();

 signals:
  // Any change of the controller (screens rebuild).
  void changed();
  void fileDataListChanged();
  void uploadingIndexChanged();

 private:
  void setUploadingIndex(std::optional<int> index);

  DatabaseHelper dbHelper_;
  QList<fileData> fileDataList_;
  std::optional<int> uploadingIndex_;
};

/*
 * Loads the user's catalogue rows from the database helper into memory. It tracks the single
 * running upload by record id and turns that id into a row position only when asked.
 */
#include "viewModel/tab_data_list_viewmodel.h"

DataListViewModel::DataListViewModel(QObject* parent) : QObject(parent) {}

QCoro::Task<> DataListViewModel::loadDatas(std::optional<qint64> userId) {
  fileDataList_ = dbHelper_.getDatas(userId);
  emit fileDataListChanged();
  emit changed();
  co_return;
}

QCoro::Task<qint64> DataListViewModel::addData(fileData record, std::optional<qint64> userId) {
  const qint64 id = dbHelper_.insert(record);
  loadDatas(userId);
  emit changed();
  co_return id;
}

QCoro::Task<int> DataListViewModel::deleteData(qint64 id, std::optional<qint64> userId) {
  const int removed = dbHelper_.remove(id);
  loadDatas(userId);
  emit changed();
  co_return removed;
}

int DataListViewModel::indexOfId(qint64 id) const {
  for (int i = 0; i < fileDataList_.size(); ++i) {
    if (fileDataList_[i].id == id) return i;
  }
  return -1;
}

std::optional<int> DataListViewModel::uploadingIndex() const {
  if (!uploadingId_) return std::nullopt;
  const int i = indexOfId(*uploadingId_);
  // If the row of the uploading id was deleted or reloaded away, this gives none rather than -1.
  return i < 0 ? std::nullopt : std::optional<int>(i);
}

void DataListViewModel::setUploadingId(std::optional<qint64> id) {
  // Setting the same id again, including none twice, emits nothing, so a repeated uploadComplete
  // is harmless.
  if (uploadingId_ == id) return;
  uploadingId_ = id;
  emit uploadingIndexChanged();
  emit changed();
}

bool DataListViewModel::beginUpload(qint64 id) {
  // Any second upload is rejected, even of the same id; callers that need to tell the two cases
  // apart check uploadingId first.
  if (uploadingId_) return false;
  setUploadingId(id);
  return true;
}

void DataListViewModel::uploadComplete() {
  setUploadingId(std::nullopt);
}

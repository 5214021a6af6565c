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

void DataListViewModel::setUploadingIndex(std::optional<int> index) {
  if (uploadingIndex_ == index) return;
  uploadingIndex_ = index;
  emit uploadingIndexChanged();
  emit changed();
}

void DataListViewModel::toggleUploadingIndex(int index) {
  setUploadingIndex(uploadingIndex_ == index ? std::nullopt : std::optional<int>(index));
}

void DataListViewModel::uploadComplete() {
  setUploadingIndex(std::nullopt);
}

#pragma once
// The saved-data screens: the signed-in user's recordings from the catalogue, whether each is
// already on the research server, and per row upload, details and deletion.
// `DataListScreen` is the main frame's "저장된 데이터" tab; `BtDataListScreen` (bt_data_list)
// is the "파일 관리" page. Both are a `SavedDataList` with their own few differences.

#include <QPointer>

#include <optional>

#include "view/navigator.h"
#include "viewModel/exp_info_viewmodel.h"
#include "viewModel/tab_data_list_viewmodel.h"
#include "viewModel/upload_flow.h"
#include "viewModel/user_viewmodel.h"

class QLabel;
class QMenu;
class QToolButton;
class QVBoxLayout;

// The shared body of both saved-data screens: header, list area, row menu and the dialogs of
// details, deletion and upload.
class SavedDataList : public QWidget {
  Q_OBJECT
 public:
  struct Variant {
    bool registerDataList = false;  // the page registers its own DataListViewModel
    UploadReload reload = UploadReload::whenSignedIn;
    QString uploadConsoleLine;
  };

  SavedDataList(Navigator& navigator, Variant variant, QWidget* parent = nullptr);

  DataListViewModel* dataListViewModel() const { return dataList_; }
  ExpInfoViewModel* expInfoViewModel() const { return expInfo_; }
  std::optional<qint64> currentUserId() const { return currentUserId_; }

  // `_initializeExpList`: the stored size, then the experiment list.
  QCoro::Task<> _initializeExpList();
  // "(\d{8}_\d{6})" of a file name, or "".
  static QString setRegExp(const QString& fileName);

  // Rows as built now (tests, screenshots).
  int rowCount() const;
  QWidget* row(int i) const;
  QToolButton* uploadButton(int i) const;
  QToolButton* menuButton(int i) const;
  bool isUploadMarkerShown(int i) const;
  bool isProgressShown() const;

  // The row menu and what its items open.
  void openRowMenu(int i);
  QMenu* rowMenu() const { return menu_; }
  void showDetailDialog(int i);
  void showDeleteDialog(int i);
  // The upload button of row i: the confirmation dialog.
  void showUploadDialog(int i);

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void dataList();
  QWidget* _dataCell(int i);
  void _processData(int i);
  QWidget* displayExpInfo(const fileData& record) const;
  // The detail dialog's actions; further actions on a recording go in beside "확인".
  QList<QWidget*> detailActions(const fileData& record, QWidget* dialog);
  void confirmUpload(qint64 recordId);
  QCoro::Task<> runUpload(qint64 recordId);
  void showBusyDialog(QWidget* confirmation);
  void showUploadError(const QString& title, const QString& text, int height);
  void showStorageDialog();

  QPointer<Navigator> navigator_;
  Variant variant_;
  QPointer<DataListViewModel> dataList_;
  QPointer<ExpInfoViewModel> expInfo_;
  QPointer<UserViewModel> userViewModel_;
  std::optional<qint64> currentUserId_;
  QVBoxLayout* listBox_ = nullptr;
  QWidget* listContent_ = nullptr;
  QList<QWidget*> rows_;
  QWidget* progress_ = nullptr;
  QMenu* menu_ = nullptr;
  qint64 menuRecordId_ = -1;
};

class DataListScreen : public Screen {
  Q_OBJECT
 public:
  explicit DataListScreen(Navigator& navigator, QWidget* parent = nullptr);
  SavedDataList* list() const { return list_; }

 private:
  SavedDataList* list_;
};

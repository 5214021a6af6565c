// The end of a signed-in run: one catalogue row describing the run's raw file.

#include "algorithm/decimal.h"
#include "core/controller_registry.h"
#include "core/diag.h"
#include "measurement/measure_screen_state.h"
#include "model/file_data.h"
#include "model/json_text.h"
#include "viewModel/exp_info_viewmodel.h"
#include "viewModel/exp_participant_info_viewmodel.h"
#include "viewModel/tab_data_list_viewmodel.h"
#include "viewModel/user_viewmodel.h"

void MeasureScreenState::_takeCatalogueCollaborators() {
  user_ = registry_.find<UserViewModel>();
  dataList_ = registry_.put(std::make_unique<DataListViewModel>());
  participant_ = registry_.put(std::make_unique<ParticipantInfoViewModel>());
}

void MeasureScreenState::_readCurrentUser() {
  // Taken once: a later sign-in is not seen by this state.
  if (user_ && !user_->userList().isEmpty()) currentUserId_ = user_->userList().first().userId;
}

bool MeasureScreenState::_isUserSignedIn() const {
  return user_ && !user_->userList().isEmpty();
}

QCoro::Task<bool> MeasureScreenState::_addCatalogueRow() {
  QPointer<MeasureScreenState> self(this);
  if (rawFileName().isEmpty()) {
    // The folder or the file could not be made: there is nothing to describe.
    diag(QStringLiteral("catalogue: the run has no raw file, no row added"));
    co_return false;
  }
  if (!dataList_ || !expInfo_ || !participant_) {
    diag(QStringLiteral("catalogue: a controller of the catalogue row is missing"));
    co_return false;
  }
  fileData row;
  row.duration = decimal::roundTo(rawTime_, 2);
  row.expId = expInfo_->selectedExpId();
  row.expTitle = expInfo_->selectedExpTitle();
  row.subjectId = participant_->participantId();
  row.gender = participant_->gender() == 0 ? QStringLiteral("남") : QStringLiteral("여");
  row.age = QString::number(participant_->age());
  row.createdDate = scheduler_.now().date().toString(QStringLiteral("yyyy-MM-dd"));
  row.fileName = rawFileName();
  row.filePath = rawFilePath();
  // The files were closed before this step, so the size covers every row.
  row.fileSize = recording::checkFileSize(row.filePath);
  row.eventInfo = orderedJsonObjectText(expInfo_->selectedEventList());
  row.dataRowCount = rawRowCount_;
  row.eventCount = eventCounts_.toJsonText();
  row.user = currentUserId_.value_or(0);
  const qint64 id = co_await dataList_->addData(row, currentUserId_);
  if (!self) co_return false;
  co_return id > 0;
}

#include "viewModel/exp_info_viewmodel.h"

#include <stdexcept>

#include <QPointer>

#include <cmath>

#include "core/diag.h"
#include "repository/repository.h"
#include "viewModel/user_viewmodel.h"

ExpInfoViewModel::ExpInfoViewModel(QObject* parent) : QObject(parent) {}
ExpInfoViewModel::~ExpInfoViewModel() = default;

void ExpInfoViewModel::setSelection(const QString& expId, const QString& expTitle) {
  if (selectedExpId_ != expId) {
    selectedExpId_ = expId;
    emit selectedExpIdChanged();
  }
  if (selectedExpTitle_ != expTitle) {
    selectedExpTitle_ = expTitle;
    emit selectedExpTitleChanged();
  }
}

void ExpInfoViewModel::setSelectedExp(const QString& expId, const QString& expTitle,
                                      const QList<QVariantMap>& eventlabel) {
  setSelection(expId, expTitle);

  // Code -> description, first occurrence keeps its place, a later one replaces the text.
  QList<QPair<int, QString>> codes;
  for (const QVariantMap& label : eventlabel) {
    bool ok = false;
    const int code = label.value(QStringLiteral("eventName")).toString().trimmed().toInt(&ok);
    if (!ok) {
      throw std::invalid_argument(
          "event label code is not an integer: " +
          label.value(QStringLiteral("eventName")).toString().toStdString());
    }
    const QString explain = label.value(QStringLiteral("explain")).toString();
    auto it = std::find_if(codes.begin(), codes.end(), [&](auto& p) { return p.first == code; });
    if (it != codes.end()) {
      it->second = explain;
    } else {
      codes.append({code, explain});
    }
  }
  const int n = static_cast<int>(codes.size());
  if (n == 0) throw std::invalid_argument("an experiment without event labels");

  QList<EventPreset> presets(n - 1);
  for (const auto& [code, explain] : codes) {
    diag(QStringLiteral("entry.key : %1").arg(code));
    if (code < 0 || code > n - 1) {
      eventPresets_ = presets;
      emit eventPresetsChanged();
      throw std::invalid_argument("event label code out of range: " + std::to_string(code));
    }
    if (code > 0) presets[code - 1] = EventPreset{explain, kZeroTime, kZeroTime};
  }
  eventPresets_ = presets;
  emit eventPresetsChanged();

  QStringList names;
  for (int i = 0; i < n; ++i) names << QString();
  for (const auto& [code, explain] : codes) names[code] = explain;
  eventNames_ = names;
  emit eventNamesChanged();
}

void ExpInfoViewModel::setSelectedExpforNew(const QString& expId, const QString& expTitle) {
  setSelection(expId, expTitle);
}

void ExpInfoViewModel::setSelectedEventList(const OrderedTextMap& list) {
  selectedEventList_ = list;
  emit selectedEventListChanged();
}

void ExpInfoViewModel::addEventPreset() {
  eventPresets_.append(EventPreset{kDefaultPresetText, kZeroTime, kZeroTime});
  emit eventPresetsChanged();
}

void ExpInfoViewModel::eventTypeSetter(int value) {
  if (eventType_ == value) return;
  eventType_ = value;
  emit eventTypeChanged();
}

void ExpInfoViewModel::resetEventList() {
  eventTypeSetter(0);
  eventNames_ =
      QStringList{QStringLiteral("이벤트 없음"), QStringLiteral("이벤트 설명을 입력하세요.")};
  emit eventNamesChanged();
  eventPresets_ = {EventPreset{kDefaultPresetText, kZeroTime, kZeroTime}};
  emit eventPresetsChanged();
}

void ExpInfoViewModel::resetToDefault() {
  resetEventList();
}

void ExpInfoViewModel::setEventPresets(const QList<EventPreset>& presets) {
  eventPresets_ = presets;
  emit eventPresetsChanged();
}

void ExpInfoViewModel::setEventNames(const QStringList& names) {
  eventNames_ = names;
  emit eventNamesChanged();
}

// ---------------------------------------------------------------------------------------------
// Server side

void ExpInfoViewModel::onInit() {
  if (expRepository_) return;
  // The account controller registered now does the refresh; when there is none yet, the one
  // registered at the time of the 401 is used.
  QPointer<UserViewModel> atCreation = ControllerRegistry::instance().find<UserViewModel>();
  TokenRefresher refresher = [atCreation](QString refresh) -> QCoro::Task<bool> {
    QPointer<UserViewModel> vm = atCreation;
    if (!vm) vm = ControllerRegistry::instance().find<UserViewModel>();
    if (!vm) co_return false;
    co_await vm->refreshAccessToken(refresh);
    co_return vm && vm->isLoggedin();
  };
  expRepository_ = std::make_unique<ExpRepository>(std::move(refresher), clock_);
}

ExpRepository& ExpInfoViewModel::expRepository() {
  onInit();
  return *expRepository_;
}

QCoro::Task<> ExpInfoViewModel::getMyExpList() {
  QPointer<ExpInfoViewModel> self = this;
  try {
    QList<Experiments> list = co_await expRepository().getMyExpList();
    if (!self) co_return;
    myExpList_ = list;
    emit myExpListChanged();
  } catch (const std::exception& e) {
    diag(QStringLiteral("getMyExpList : ") + QString::fromUtf8(e.what()));
  }
  if (self) emit changed();
}

QCoro::Task<> ExpInfoViewModel::getTotalSize() {
  QPointer<ExpInfoViewModel> self = this;
  try {
    const double size = co_await expRepository().getTotalSize();
    if (!self) co_return;
    totalSize_ = size;
    emit totalSizeChanged();
  } catch (const std::exception& e) {
    diag(QStringLiteral("getTotalSize : ") + QString::fromUtf8(e.what()));
  }
  if (self) emit changed();
}

QCoro::Task<bool> ExpInfoViewModel::postExp(QString expTitle) {
  QPointer<ExpInfoViewModel> self = this;
  bool created = false;
  try {
    const QJsonObject answer = co_await expRepository().postExp(expTitle);
    const QJsonValue id = answer.value(QStringLiteral("expId"));
    const QJsonValue title = answer.value(QStringLiteral("expTitle"));
    // A refused creation gives no id: keep the current selection rather than selecting "null".
    if (self && !id.isUndefined() && !id.isNull()) {
      setSelectedExpforNew(jsonValueText(id), jsonValueText(title));
      created = true;
    } else if (self) {
      diag(QStringLiteral("postExp: the server did not create the experiment"));
    }
  } catch (const std::exception& e) {
    diag(QStringLiteral("postExp : ") + QString::fromUtf8(e.what()));
  }
  if (self) emit changed();
  co_return created;
}

QCoro::Task<> ExpInfoViewModel::upload(fileData record, std::function<void()> onDone) {
  QPointer<ExpInfoViewModel> self = this;
  const double sum = record.fileSize.value_or(0) + totalSize_;
  if (std::isnan(sum) || sum >= storageLimitMiB) {
    uploadWithinQuota_ = false;
    emit uploadWithinQuotaChanged();
    emit changed();
    if (onDone) onDone();
    co_return;
  }
  try {
    co_await expRepository().upload(record);
  } catch (const ServerError& e) {
    if (self) emit changed();
    if (e.textForm().contains(QStringLiteral("Exception: exp"))) throw ServerError(e.message());
    throw ServerError(QStringLiteral("network"), e.message());
  } catch (const std::exception& e) {
    if (self) emit changed();
    throw ServerError(QStringLiteral("network"), QString::fromUtf8(e.what()));
  }
  if (!self) co_return;
  uploadWithinQuota_ = true;
  emit uploadWithinQuotaChanged();
  emit changed();
  if (onDone) onDone();
}

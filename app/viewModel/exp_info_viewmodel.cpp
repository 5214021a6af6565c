/*
 * Holds the selected experiment and its event state for a measurement run, and reaches the server
 * through an ExpRepository created on first use. setSelectedExp turns an experiment's labels into
 * tables indexed by event code: names has one entry per code from 0 to N-1, presets one per code
 * from 1. Nothing is written until every label has passed the checks. The coroutines hold a
 * QPointer to this object and after each await touch state or emit only while it still exists.
 * Each finishes by emitting changed, so screens rebuild.
 */
#include "viewModel/exp_info_viewmodel.h"

#include <stdexcept>

#include <QPointer>
#include <QRegularExpression>

#include <cmath>

#include "core/diag.h"
#include "repository/repository.h"
#include "service/preset_times.h"
#include "viewModel/user_viewmodel.h"

ExpInfoViewModel::ExpInfoViewModel(QObject* parent) : QObject(parent) {}
ExpInfoViewModel::~ExpInfoViewModel() = default;

void ExpInfoViewModel::setSelection(const QString& expId, const QString& expTitle) {
  // Each field emits its own signal, and only when its value actually changes.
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
  // Everything is derived and checked before anything is written: a refused experiment
  // leaves the previous selection whole.
  QList<QPair<int, QString>> codes;
  // Only ASCII digits pass: "-1", "+3" and "3.0" are refused, while surrounding blanks were
  // trimmed away.
  static const QRegularExpression decimal(QStringLiteral("^[0-9]+$"));
  for (const QVariantMap& label : eventlabel) {
    const QString text = label.value(QStringLiteral("eventName")).toString().trimmed();
    bool ok = decimal.match(text).hasMatch();
    // toInt can still fail for digit strings too large for int, which then throw as well.
    const int code = ok ? text.toInt(&ok) : 0;
    if (!ok) {
      throw std::invalid_argument(
          QStringLiteral("이벤트 번호 \"%1\"가 정수가 아닙니다.").arg(text).toStdString());
    }
    const QString explain = label.value(QStringLiteral("explain")).toString();
    // For a repeated code the later explanation replaces the earlier one and keeps the first
    // position.
    auto it = std::find_if(codes.begin(), codes.end(), [&](auto& p) { return p.first == code; });
    if (it != codes.end()) {
      it->second = explain;
    } else {
      codes.append({code, explain});
    }
  }
  // An experiment made by this program carries no labels: it has only the no-event entry.
  if (codes.isEmpty()) codes.append({0, QStringLiteral("이벤트 없음")});
  const int n = static_cast<int>(codes.size());

  // Code 0 stands for no event and has no preset, hence one preset fewer than names.
  QList<EventPreset> presets(n - 1);
  QStringList names(n);
  for (const auto& [code, explain] : codes) {
    diag(QStringLiteral("entry.key : %1").arg(code));
    // Codes are unique and non-negative here, so if none exceeds N-1 they are exactly 0..N-1 and
    // every slot is filled once. Codes 0 and 2 give N = 2, and code 2 throws.
    if (code > n - 1) {
      throw std::invalid_argument(QStringLiteral("이벤트 번호 %1이(가) 0부터 %2까지의 범위를 "
                                                 "벗어납니다.")
                                      .arg(code)
                                      .arg(n - 1)
                                      .toStdString());
    }
    // A preset starts with zero start and end times.
    if (code > 0) presets[code - 1] = EventPreset{explain, kZeroTime, kZeroTime};
    names[code] = explain;
  }

  // All writes come after the checks, so an exception above leaves the previous state whole.
  setSelection(expId, expTitle);
  eventPresets_ = presets;
  emit eventPresetsChanged();
  eventNames_ = names;
  emit eventNamesChanged();
}

// Only the selection changes; presets, names and event type stay as they are.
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
  // Two names and one preset: the no-event entry plus one event waiting for a description.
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

void ExpInfoViewModel::rememberPresetTimes() const {
  // Passes the selected experiment id together with the current presets.
  presetTimes::remember(selectedExpId_, eventPresets_);
}

void ExpInfoViewModel::restorePresetTimes() {
  // setEventPresets, and with it eventPresetsChanged, runs only when the restored list differs.
  const QList<EventPreset> restored = presetTimes::restore(selectedExpId_, eventPresets_);
  if (restored != eventPresets_) setEventPresets(restored);
}

// ---------------------------------------------------------------------------------------------
// Server side

void ExpInfoViewModel::onInit() {
  // A repository already made is kept, so the refresher and clock are fixed by the first call.
  if (expRepository_) return;
  // The account controller registered now does the refresh; when there is none yet, the one
  // registered at the time of the 401 is used.
  QPointer<UserViewModel> atCreation = ControllerRegistry::instance().find<UserViewModel>();
  // The controller found now is held weakly; if it is gone or was absent, the registry is asked
  // again at refresh time, and without one the refresh fails.
  TokenRefresher refresher = [atCreation](QString refresh) -> QCoro::Task<bool> {
    QPointer<UserViewModel> vm = atCreation;
    if (!vm) vm = ControllerRegistry::instance().find<UserViewModel>();
    if (!vm) co_return false;
    co_await vm->refreshAccessToken(refresh);
    // The controller may be destroyed during the await, so it is checked again before asking
    // whether the user is logged in.
    co_return vm && vm->isLoggedin();
  };
  expRepository_ = std::make_unique<ExpRepository>(std::move(refresher), clock_);
}

ExpRepository& ExpInfoViewModel::expRepository() {
  // Every access makes sure the repository exists, so callers need not call onInit first.
  onInit();
  return *expRepository_;
}

QCoro::Task<> ExpInfoViewModel::getMyExpList() {
  QPointer<ExpInfoViewModel> self = this;
  try {
    QList<Experiments> list = co_await expRepository().getMyExpList();
    // This object may have been destroyed while awaiting; then nothing more is touched.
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
  QString failure;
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
      failure = QStringLiteral("서버가 실험 생성을 거부했습니다.");
    }
  } catch (const std::exception& e) {
    diag(QStringLiteral("postExp : ") + QString::fromUtf8(e.what()));
    // Any exception from the request counts as no answer from the server.
    failure = QStringLiteral("서버의 응답이 없습니다.");
  }
  // failure starts empty, so a success clears the reason of an earlier failure.
  if (self) postExpFailure_ = failure;
  if (self) emit changed();
  // false also when this object was destroyed during the request, since created is set only while
  // it exists.
  co_return created;
}

QCoro::Task<> ExpInfoViewModel::upload(fileData record, std::function<void()> onDone) {
  QPointer<ExpInfoViewModel> self = this;
  // A missing size counts as 0: 2990 stored plus a 20 MiB record makes 3010, which is refused, and
  // a NaN sum is refused too.
  const double sum = record.fileSize.value_or(0) + totalSize_;
  // At the limit nothing is uploaded, yet onDone is still called.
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
    // A server text with this marker is rethrown with its message alone; any other server error
    // becomes a "network" error.
    if (e.textForm().contains(QStringLiteral("Exception: exp"))) throw ServerError(e.message());
    throw ServerError(QStringLiteral("network"), e.message());
  } catch (const std::exception& e) {
    if (self) emit changed();
    throw ServerError(QStringLiteral("network"), QString::fromUtf8(e.what()));
  }
  // If this object was destroyed during the upload, neither the flag nor onDone is touched.
  if (!self) co_return;
  uploadWithinQuota_ = true;
  emit uploadWithinQuotaChanged();
  emit changed();
  if (onDone) onDone();
}

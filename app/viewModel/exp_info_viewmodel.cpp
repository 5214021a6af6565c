#include "viewModel/exp_info_viewmodel.h"

#include <stdexcept>

#include "core/diag.h"

ExpInfoViewModel::ExpInfoViewModel(QObject* parent) : QObject(parent) {}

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
      throw std::invalid_argument("event label code is not an integer: " +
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
  eventNames_ = QStringList{QStringLiteral("이벤트 없음"), QStringLiteral("이벤트 설명을 입력하세요.")};
  emit eventNamesChanged();
  eventPresets_ = {EventPreset{kDefaultPresetText, kZeroTime, kZeroTime}};
  emit eventPresetsChanged();
}

void ExpInfoViewModel::resetToDefault() { resetEventList(); }

void ExpInfoViewModel::setEventPresets(const QList<EventPreset>& presets) {
  eventPresets_ = presets;
  emit eventPresetsChanged();
}

void ExpInfoViewModel::setEventNames(const QStringList& names) {
  eventNames_ = names;
  emit eventNamesChanged();
}

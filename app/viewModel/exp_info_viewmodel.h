#pragma once
// What a measurement run is made for: the chosen experiment and the kind of event marking
// with its event list. Server-side operations (experiment list, creation, upload) are added
// to this same controller.

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include "core/controller_registry.h"

// An ordered text -> text map (insertion order kept, as stored with a recording).
using OrderedTextMap = QList<QPair<QString, QString>>;

// [description, start, end]; times in the Korean long duration form.
using EventPreset = QStringList;

class ExpInfoViewModel : public QObject, public Controller {
  Q_OBJECT
  Q_PROPERTY(QString selectedExpId READ selectedExpId NOTIFY selectedExpIdChanged)
  Q_PROPERTY(QString selectedExpTitle READ selectedExpTitle NOTIFY selectedExpTitleChanged)
  Q_PROPERTY(int eventType READ eventType WRITE eventTypeSetter NOTIFY eventTypeChanged)
  Q_PROPERTY(QStringList eventNames READ eventNames NOTIFY eventNamesChanged)

 public:
  static inline const QString kDefaultPresetText = QStringLiteral("이벤트 설명을 입력하세요");
  static inline const QString kZeroTime = QStringLiteral("0시 0분 0초");

  explicit ExpInfoViewModel(QObject* parent = nullptr);

  const QString& selectedExpId() const { return selectedExpId_; }
  const QString& selectedExpTitle() const { return selectedExpTitle_; }
  const OrderedTextMap& selectedEventList() const { return selectedEventList_; }
  int eventType() const { return eventType_; }
  const QList<EventPreset>& eventPresets() const { return eventPresets_; }
  const QStringList& eventNames() const { return eventNames_; }

  // Selects an experiment and derives presets and names from its labels (each a map with
  // "eventName" and "explain"). Throws std::invalid_argument for a code that is not an
  // integer or lies outside 0..N-1; what was set before the bad label stays.
  void setSelectedExp(const QString& expId, const QString& expTitle,
                      const QList<QVariantMap>& eventlabel);
  void setSelectedExpforNew(const QString& expId, const QString& expTitle);
  void setSelectedEventList(const OrderedTextMap& list);
  void addEventPreset();
  void eventTypeSetter(int value);
  void resetEventList();
  void resetToDefault();

  // Editing of the event state by the experiment screens (changes take effect at once).
  void setEventPresets(const QList<EventPreset>& presets);
  void setEventNames(const QStringList& names);

 signals:
  void selectedExpIdChanged();
  void selectedExpTitleChanged();
  void selectedEventListChanged();
  void eventTypeChanged();
  void eventPresetsChanged();
  void eventNamesChanged();

 private:
  void setSelection(const QString& expId, const QString& expTitle);

  QString selectedExpId_;
  QString selectedExpTitle_;
  OrderedTextMap selectedEventList_;
  int eventType_ = 0;
  QList<EventPreset> eventPresets_;
  QStringList eventNames_;
};

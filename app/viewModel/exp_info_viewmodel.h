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

#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

#include "core/controller_registry.h"
#include "model/experiment.h"
#include "model/file_data.h"

class ExpRepository;
class Scheduler;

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

  // Storage on the research server per user.
  static constexpr double storageLimitMiB = 3000;

  explicit ExpInfoViewModel(QObject* parent = nullptr);
  ~ExpInfoViewModel() override;

  // Creates the experiment repository once; its token refresh goes through the registered
  // UserViewModel.
  void onInit() override;
  // Clock for the dates of a new experiment (tests pass a virtual one); before onInit.
  void setClock(Scheduler* clock) { clock_ = clock; }
  ExpRepository& expRepository();

  const QString& selectedExpId() const { return selectedExpId_; }
  const QString& selectedExpTitle() const { return selectedExpTitle_; }
  const OrderedTextMap& selectedEventList() const { return selectedEventList_; }
  int eventType() const { return eventType_; }
  const QList<EventPreset>& eventPresets() const { return eventPresets_; }
  const QStringList& eventNames() const { return eventNames_; }

  // Selects an experiment and derives presets and names from its labels (each a map with
  // "eventName" and "explain"); no labels give the one entry "0" -> "이벤트 없음". Throws
  // std::invalid_argument (what(): a short Korean reason, UTF-8) for a code that is not a
  // decimal integer or lies outside 0..N-1, and then changes nothing.
  void setSelectedExp(const QString& expId, const QString& expTitle,
                      const QList<QVariantMap>& eventlabel);
  void setSelectedExpforNew(const QString& expId, const QString& expTitle);
  void setSelectedEventList(const OrderedTextMap& list);
  void addEventPreset();
  void eventTypeSetter(int value);
  void resetEventList();
  void resetToDefault();

  // Server side: the user's experiments, the stored size, creation and upload.
  const QList<Experiments>& myExpList() const { return myExpList_; }
  double totalSize() const { return totalSize_; }
  bool uploadWithinQuota() const { return uploadWithinQuota_; }

  // Refreshes myExpList (empty after a refused request; unchanged when there was no answer).
  QCoro::Task<> getMyExpList();
  // Refreshes totalSize (-1 after a refused query; unchanged when there was no answer).
  QCoro::Task<> getTotalSize();
  // Creates an experiment and selects it. When the server refuses or does not answer, the
  // selection is kept, the result is false and postExpFailure() says why.
  QCoro::Task<bool> postExp(QString expTitle);
  // Short Korean reason of the last failed postExp; empty after a success.
  const QString& postExpFailure() const { return postExpFailure_; }
  // Uploads unless record size + totalSize reaches the storage limit (then only
  // uploadWithinQuota becomes false). Calls onDone when the upload call completed or was
  // refused for the limit. Throws ServerError "exp" (experiment not on the server) or
  // ServerError "network" (any other failure of the call); onDone is not called then.
  QCoro::Task<> upload(fileData record, std::function<void()> onDone);

  // Editing of the event state by the experiment screens (changes take effect at once).
  void setEventPresets(const QList<EventPreset>& presets);
  void setEventNames(const QStringList& names);

  // Preset times live on this computer only, per experiment id (the server keeps none).
  void rememberPresetTimes() const;
  void restorePresetTimes();

 signals:
  void selectedExpIdChanged();
  void selectedExpTitleChanged();
  void selectedEventListChanged();
  void eventTypeChanged();
  void eventPresetsChanged();
  void eventNamesChanged();
  void myExpListChanged();
  void totalSizeChanged();
  void uploadWithinQuotaChanged();
  // Any change of the server-side state (screens rebuild).
  void changed();

 private:
  void setSelection(const QString& expId, const QString& expTitle);

  QString selectedExpId_;
  QString selectedExpTitle_;
  OrderedTextMap selectedEventList_;
  int eventType_ = 0;
  QList<EventPreset> eventPresets_;
  QStringList eventNames_;

  std::unique_ptr<ExpRepository> expRepository_;
  Scheduler* clock_ = nullptr;
  QList<Experiments> myExpList_;
  double totalSize_ = 0;
  bool uploadWithinQuota_ = false;
  QString postExpFailure_;
};

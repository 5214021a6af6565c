#pragma once
// The participant of the next measurement runs: name or code, gender and age. Kept until
// saved again; copied into the catalogue row of each recording.

#include <QObject>
#include <QString>

#include "core/controller_registry.h"

class ParticipantInfoViewModel : public QObject, public Controller {
  Q_OBJECT
  Q_PROPERTY(QString participantId READ participantId NOTIFY participantIdChanged)
  Q_PROPERTY(int gender READ gender NOTIFY genderChanged)
  Q_PROPERTY(int age READ age NOTIFY ageChanged)

 public:
  explicit ParticipantInfoViewModel(QObject* parent = nullptr) : QObject(parent) {}

  const QString& participantId() const { return participantId_; }
  // 0 "남", 1 "여".
  int gender() const { return gender_; }
  // Years; 0 means not set.
  int age() const { return age_; }

  // Sets the three values in this order; the form has validated them.
  void setPInfo(const QString& participantId, int gender, int age);

 signals:
  void participantIdChanged();
  void genderChanged();
  void ageChanged();

 private:
  QString participantId_;
  int gender_ = 0;
  int age_ = 0;
};

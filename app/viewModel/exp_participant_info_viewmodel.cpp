/*
 * Stores the participant's id, gender and age, and emits each property's change signal only when
 * that value actually differs.
 */
#include "viewModel/exp_participant_info_viewmodel.h"

void ParticipantInfoViewModel::setPInfo(const QString& participantId, int gender, int age) {
  if (participantId_ != participantId) {
    participantId_ = participantId;
    emit participantIdChanged();
  }
  if (gender_ != gender) {
    gender_ = gender;
    emit genderChanged();
  }
  if (age_ != age) {
    age_ = age;
    emit ageChanged();
  }
}

/*
 * Builds the cancel and save bar. Equal stretch gives each button half the row, and the caller
 * connects their clicks.
 */
#include "view/widgets/form_buttons.h"

#include <QHBoxLayout>

#include "view/widgets/app_button.h"

FormButtons cancelSaveBar() {
  auto* bar = new QWidget;
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(20, 8, 20, 16);
  row->setSpacing(10);
  auto* cancel = new AppButton(QStringLiteral("취소"), ButtonKind::outlined);
  auto* save = new AppButton(QStringLiteral("저장"), ButtonKind::filled);
  row->addWidget(cancel, 1);
  row->addWidget(save, 1);
  return {bar, cancel, save};
}

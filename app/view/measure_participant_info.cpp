/*
 * Builds the participant form for name, gender and age, bound to the ParticipantInfoViewModel
 * found in the registry, or to a new one. The fields start from the view model's values and are
 * written back only by onSavePressed, after validate passes, through a single setPInfo call
 * followed by back(). Cancel goes back without writing anything. The gender buttons share
 * selectedGender_ through _genderSetter, which pushes each new value to every button.
 */
#include "view/measure_participant_info.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QVBoxLayout>

#include "view/widgets/form_buttons.h"
#include "view/widgets/page.h"
#include "view/widgets/radio_button.h"
#include "view/widgets/senvix_app_bar.h"
#include "view/widgets/text.h"
#include "viewModel/exp_participant_info_viewmodel.h"

namespace {
const QString kRequired = QStringLiteral("필수 항목입니다.");

// Each field gets its own error label, hidden until validate finds a problem.
QLabel* errorLabel() {
  QLabel* l = makeLabel(kRequired, 13, 400, QColor(0xD3, 0x2F, 0x2F));
  l->hide();
  return l;
}
}  // namespace

SetPInfoScreen::SetPInfoScreen(Navigator& nav, QWidget* parent)
    : Screen(nav, parent),
      participantInfoViewModel_(nav.registry().find<ParticipantInfoViewModel>()) {
  setObjectName(QStringLiteral("SetPInfoScreen"));
  if (!participantInfoViewModel_) {
    // The measurement screen registers it; opened on its own the screen keeps one for itself.
    participantInfoViewModel_ = nav.registry().put(std::make_unique<ParticipantInfoViewModel>());
  }
  ParticipantInfoViewModel* vm = participantInfoViewModel_;
  QVBoxLayout* col = screenColumn(this);
  col->addWidget(new CustomAppBar(QStringLiteral("피험자 정보")));

  auto* content = new QWidget;
  auto* box = new QVBoxLayout(content);
  box->setContentsMargins(20, 18, 20, 18);
  box->setSpacing(8);
  box->addWidget(makeLabel(QStringLiteral("피험자 이름"), 16, 700));
  // The name field starts from participantId.
  nameController_ = new QLineEdit(vm->participantId());
  nameController_->setObjectName(QStringLiteral("participantName"));
  box->addWidget(nameController_);
  nameError_ = errorLabel();
  nameError_->setObjectName(QStringLiteral("nameError"));
  box->addWidget(nameError_);
  box->addSpacing(8);

  box->addWidget(makeLabel(QStringLiteral("성별"), 16, 700));
  selectedGender_ = vm->gender();
  auto* genders = new QHBoxLayout;
  genders->setSpacing(6);
  const QStringList labels{QStringLiteral("남"), QStringLiteral("여")};
  for (int i = 0; i < labels.size(); ++i) {
    // Each button gets the current group value and its own index (0 for the first label, 1 for the
    // second).
    auto* b = new SenvixRadioButton(labels[i], selectedGender_, i,
                                    [this](int value) { _genderSetter(value); });
    genderButtons_ << b;
    genders->addWidget(b);
  }
  box->addLayout(genders);
  box->addSpacing(8);

  box->addWidget(makeLabel(QStringLiteral("나이"), 16, 700));
  // A stored age of 0 shows as an empty field, so 0 means no age yet.
  ageController_ = new QLineEdit(vm->age() == 0 ? QString() : QString::number(vm->age()));
  ageController_->setObjectName(QStringLiteral("participantAge"));
  // Digits only: anything else is dropped as it is typed.
  ageController_->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
  ageController_->setInputMethodHints(Qt::ImhDigitsOnly);
  box->addWidget(ageController_);
  ageError_ = errorLabel();
  ageError_->setObjectName(QStringLiteral("ageError"));
  box->addWidget(ageError_);
  box->addStretch(1);
  col->addWidget(makeScrollPage(content), 1);

  const FormButtons form = cancelSaveBar();
  col->addWidget(form.bar);
  connect(form.cancel, &QPushButton::clicked, this, [this]() { navigator().back(); });
  connect(form.save, &QPushButton::clicked, this, &SetPInfoScreen::onSavePressed);
}

void SetPInfoScreen::_genderSetter(int value) {
  selectedGender_ = value;
  // Every button is told the new group value so it can compare it with its own index.
  for (SenvixRadioButton* b : genderButtons_) b->setGroupValue(value);
}

bool SetPInfoScreen::validate() {
  // Only emptiness is checked, so a name made of spaces passes.
  const bool nameOk = !nameController_->text().isEmpty();
  bool ageOk = false;
  // An age too long for an int is refused like a missing one rather than stored wrapped.
  ageController_->text().toInt(&ageOk);
  // Both labels are updated on every call, so fixing a field hides its message the next time Save
  // is pressed.
  nameError_->setVisible(!nameOk);
  ageError_->setVisible(!ageOk);
  return nameOk && ageOk;
}

void SetPInfoScreen::onSavePressed() {
  // Without a view model nothing is saved and the screen stays open.
  if (!validate() || !participantInfoViewModel_) return;
  participantInfoViewModel_->setPInfo(nameController_->text(), selectedGender_,
                                      ageController_->text().toInt());
  navigator().back();
}

void SetPInfoScreen::mousePressEvent(QMouseEvent* event) {
  // A press that a line edit takes for itself never reaches here; presses on the rest of the
  // screen drop keyboard focus.
  if (QWidget* f = focusWidget()) f->clearFocus();
  Screen::mousePressEvent(event);
}

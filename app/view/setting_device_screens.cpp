/*
 * Builds the sensor light screen: a three-stop slider under the 최소, 보통 and 최대 labels, above a
 * scrolling explanation. The view model is registered while the navigator creates the screen, so
 * it belongs to this route. Two connections keep the slider and the model's light level in step.
 * Each skips its write when the other side already holds the value.
 */
#include "view/setting_device_screens.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>

#include "view/widgets/page.h"
#include "view/widgets/senvix_app_bar.h"
#include "view/widgets/text.h"
#include "viewModel/setting_device_screen_viewmodel.h"

namespace {
const QString kExplanation = QStringLiteral(
    "센서의 광량 설정은 기본적으로 최대값으로 설정되어 있으며, "
    "이는 다양한 환경에서 최상의 측정 정확도를 "
    "보장하기 위한 것입니다.\n   1. 야외 환경에서는 강한 햇빛을 "
    "감안해 최대 광량 설정이 적합합니다. 단, "
    "장시간 최대 광량 사용 시 피부 자극이 발생할 수 있으므로 "
    "주의가 필요합니다.\n   2. 정확도를 높이기 "
    "위해서는 측정 환경에 맞게 조정하는 것이 좋습니다. 어두운 "
    "환경에서는 낮은 광량으로도 충분한 측정이 "
    "가능합니다.\n   3. 최대 광량 사용 시 배터리 소모가 빨라질 "
    "수 있어, 배터리 지속 시간이 중요한 "
    "경우에는 적절한 설정 조정이 권장됩니다.\n 기본 설정값은 "
    "최대지만, 환경에 따라 광량을 조정하면 배터리 "
    "소모를 줄이면서도 효과적인 측정이 가능합니다.");
}  // namespace

SensorLightSetting::SensorLightSetting(Navigator& nav, QWidget* parent)
    : Screen(nav, parent),
      settings_(nav.registry().put(std::make_unique<SettingDeviceViewModel>())) {
  setObjectName(QStringLiteral("SensorLightSetting"));
  QVBoxLayout* col = screenColumn(this);
  col->addWidget(new CustomAppBar(QStringLiteral("센서 광량 조절")));

  auto* content = new QWidget;
  auto* box = new QVBoxLayout(content);
  box->setContentsMargins(24, 28, 24, 20);
  box->setSpacing(10);
  auto* labels = new QHBoxLayout;
  labels->addWidget(makeLabel(QStringLiteral("최소"), 15, 500), 0, Qt::AlignLeft);
  labels->addStretch(1);
  labels->addWidget(makeLabel(QStringLiteral("보통"), 15, 500), 0, Qt::AlignHCenter);
  labels->addStretch(1);
  labels->addWidget(makeLabel(QStringLiteral("최대"), 15, 500), 0, Qt::AlignRight);
  box->addLayout(labels);

  slider_ = new QSlider(Qt::Horizontal);
  slider_->setObjectName(QStringLiteral("lightSlider"));
  // Stops 0, 1 and 2 sit under the left, middle and right labels; single and page steps both move
  // one stop.
  slider_->setRange(0, 2);
  slider_->setSingleStep(1);
  slider_->setPageStep(1);
  slider_->setTickPosition(QSlider::TicksBelow);
  slider_->setTickInterval(1);
  slider_->setFixedHeight(36);
  // The level is a double and the cast truncates it, so a stored 1.0 puts the slider on the middle
  // stop.
  slider_->setValue(static_cast<int>(settings_->lightLevel()));
  box->addWidget(slider_);
  connect(slider_, &QSlider::valueChanged, this, [this](int stop) {
    // Comparing first prevents a loop. This handler writes the model only when the stop differs
    // from the level, and the model's signal below moves the slider only when it differs.
    if (static_cast<double>(stop) != settings_->lightLevel()) settings_->setSlider(stop);
  });
  connect(settings_, &SettingDeviceViewModel::lightLevelChanged, this, [this]() {
    const int stop = static_cast<int>(settings_->lightLevel());
    // Setting the value here fires valueChanged, which the check above then stops from writing
    // back.
    if (slider_->value() != stop) slider_->setValue(stop);
  });

  auto* text = new WordWrapLabel(kExplanation);
  text->setObjectName(QStringLiteral("lightExplanation"));
  text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  QFont f = text->font();
  f.setPixelSize(14);
  text->setFont(f);
  text->setContentsMargins(0, 16, 0, 0);
  box->addWidget(text);
  box->addStretch(1);
  col->addWidget(makeScrollPage(content), 1);
}

/*
 * Builds the settings tab: a fixed title bar over a scrolling column of section titles and
 * tappable cells. Each cell is a SettingCell. settingCell gives it a tap action through onTap,
 * while settingSwitchCell adds a checkbox whose changes are written straight to exportSettings.
 * Taps either push a page on the Navigator or build and show the version dialog.
 */
#include "view/tab_settings.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "service/export_settings.h"
#include "style.h"
#include "view/setting_device_screens.h"
#include "view/setting_general_screens.h"
#include "view/widgets/app_button.h"
#include "view/widgets/dialogs.h"
#include "view/widgets/icons.h"
#include "view/widgets/page.h"
#include "view/widgets/text.h"

namespace {

class SettingCell : public QWidget {
 public:
  SettingCell(const QString& title, bool hasDepth) {
    // The object-name selector keeps the white fill and border on this cell alone, instead of
    // cascading to the label and arrow inside it.
    setObjectName(QStringLiteral("settingCell"));
    // A plain QWidget subclass paints no style-sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(
        QStringLiteral("QWidget#settingCell { background: white; border: 1px solid #e6e6e6; }"));
    setFixedHeight(56);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(18, 0, 14, 0);
    QLabel* label = makeLabel(title, 16, 400);
    label->setObjectName(QStringLiteral("settingCellTitle"));
    // Stretch 1 gives the title all spare width, which pushes the arrow, or a switch added later,
    // to the right end.
    row->addWidget(label, 1);
    if (hasDepth) {
      auto* arrow = new QLabel;
      arrow->setObjectName(QStringLiteral("settingCellArrow"));
      arrow->setPixmap(iconPixmap(AppIcon::chevronRight, 20, QColor(0x88, 0x88, 0x88)));
      row->addWidget(arrow);
    }
  }
};

QLabel* sectionTitle(const QString& text) {
  QLabel* l = makeLabel(text, 14, 500, QColor(0x8a, 0x8a, 0x8a));
  l->setContentsMargins(18, 18, 0, 8);
  return l;
}

}  // namespace

QWidget* settingCell(const QString& title, std::function<void()> tap, bool hasDepth) {
  auto* cell = new SettingCell(title, hasDepth);
  cell->setProperty("cellTitle", title);
  onTap(cell, std::move(tap));
  return cell;
}

namespace {
// A cell whose switch keeps a setting of this computer; a tap anywhere on it flips the switch.
QWidget* settingSwitchCell(const QString& title, bool on, std::function<void(bool)> changed) {
  auto* cell = new SettingCell(title, false);
  cell->setProperty("cellTitle", title);
  auto* box = new QCheckBox;
  box->setObjectName(QStringLiteral("settingCellSwitch"));
  box->setChecked(on);
  box->setAccessibleName(title);
  cell->layout()->addWidget(box);
  // The box is the connection's context, so the callback ends with the switch. The callback fires
  // for a direct click and for the cell tap below, because toggle() emits toggled.
  QObject::connect(box, &QCheckBox::toggled, box, std::move(changed));
  onTap(cell, [box]() { box->toggle(); });
  return cell;
}
}  // namespace

void showVersionDialog(Navigator& nav) {
  AppButton* ok = dialogButton(QStringLiteral("확인"), true);
  QWidget* dialog = generalDialog(QStringLiteral("버전 정보"),
                                  {makeLabel(QStringLiteral("Senvix v1.0.6"), 17, 400)}, {ok}, 500);
  QObject::connect(ok, &QPushButton::clicked, dialog,
                   [&nav, dialog]() { nav.closeDialog(dialog); });
  nav.showDialog(dialog);
}

SettingsScreen::SettingsScreen(Navigator& nav, QWidget* parent) : Screen(nav, parent) {
  setObjectName(QStringLiteral("SettingsScreen"));
  QVBoxLayout* col = screenColumn(this);

  auto* bar = new QWidget;
  bar->setFixedHeight(56);
  auto* barRow = new QHBoxLayout(bar);
  barRow->setContentsMargins(18, 0, 18, 0);
  barRow->addWidget(makeLabel(QStringLiteral("설정"), 20, 600));
  col->addWidget(bar);

  auto* content = new QWidget;
  auto* box = new QVBoxLayout(content);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(0);
  box->addWidget(sectionTitle(QStringLiteral("장치 설정")));
  box->addWidget(settingCell(
      QStringLiteral("데이터 정보"), [&nav]() { nav.push<InputDataSetting>(); }, true));
  box->addWidget(settingCell(
      QStringLiteral("센서 광량 조절"), [&nav]() { nav.push<SensorLightSetting>(); }, true));
  // The switch starts from the stored setting and writes each change back at once; there is no
  // save step.
  box->addWidget(settingSwitchCell(QStringLiteral("EDF+ 파일도 저장"),
                                   exportSettings::edfAfterEachRun(),
                                   [](bool on) { exportSettings::setEdfAfterEachRun(on); }));
  box->addWidget(sectionTitle(QStringLiteral("일반 설정")));
  box->addWidget(settingCell(
      QStringLiteral("개인정보 처리방침"), [&nav]() { nav.push<TermsSettingScreen>(); }, true));
  box->addWidget(settingCell(QStringLiteral("버전 정보"), [&nav]() { showVersionDialog(nav); }));
  // The trailing stretch keeps the cells packed at the top when the page is taller than they are.
  box->addStretch(1);
  col->addWidget(makeScrollPage(content, QColor(0xF7, 0xF7, 0xF9)), 1);
}

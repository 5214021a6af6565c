#pragma once
// "EDF+ 파일도 저장": whether the application also writes each finished run as an EDF+ file.
// A setting of this computer (QSettings), off until the user turns it on.

namespace exportSettings {

bool edfAfterEachRun();
void setEdfAfterEachRun(bool on);

}  // namespace exportSettings

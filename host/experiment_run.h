#pragma once
// A headless run made for an experiment, as a signed-in run of the window is: the experiment's
// labels become the run's event list, the participant is set, and the stop adds the catalogue
// row. This prepares the controllers before the sensor is touched.

#include <QList>
#include <QString>
#include <QStringList>

class CliAccount;

struct ExperimentRun {
  QString experimentId;
  QString participant;
  int gender = 0;  // 0 "남", 1 "여"
  int age = 0;
  int eventType = 0;
  // [label description, start, end] as given with --events presets:
  QList<QStringList> presets;
};

// Checks the login and the experiment with the research server and fills the experiment and
// participant controllers. 0 when ready; 1 when not signed in or the server failed, 2 for an
// unknown experiment or label (the reason is printed).
int prepareExperimentRun(CliAccount& account, const ExperimentRun& run);

// Presets for an experiment's labels. `names` are the descriptions by event code (entry 0: no
// event). Each requested preset takes the code of the first label it names; a label asked for
// more than once keeps that code for every interval. Labels not asked for get no interval and
// never mark a row. `unknown` receives the first name that is no label's (result then empty).
QList<QStringList> presetsForLabels(const QStringList& names, const QList<QStringList>& requested,
                                    QString* unknown);

/*
 * Prepares the experiment and participant controllers for a headless experiment run, and maps
 * requested label intervals onto event codes. prepareExperimentRun checks sign-in, finds the
 * experiment among the user's experiments on the research server and selects it. It then turns the
 * event names into an event list with codes 0 upwards and, when presets were given, passes them
 * through presetsForLabels before storing them. The participant view model is registered last.
 */
#include "experiment_run.h"

#include <stdexcept>

#include "cli_account.h"
#include "core/controller_registry.h"
#include "repository/repository.h"
#include "viewModel/exp_info_viewmodel.h"
#include "viewModel/exp_participant_info_viewmodel.h"

QList<QStringList> presetsForLabels(const QStringList& names, const QList<QStringList>& requested,
                                    QString* unknown) {
  // Preset i carries code i + 1, so every label above 0 keeps its place.
  QList<QStringList> presets;
  // Placeholders [name, "", ""] for codes 1 onward, with none for names[0]: names ["none","A","B"]
  // starts as [A,,], [B,,].
  for (qsizetype code = 1; code < names.size(); ++code) presets.append({names[code], {}, {}});
  for (const QStringList& p : requested) {
    // Searching from index 1 keeps the no-event entry from being named; a missing name gives -1
    // and an empty result.
    const qsizetype code = names.indexOf(p.value(0), 1);
    if (code < 1) {
      *unknown = p.value(0);
      return {};
    }
    QStringList& slot = presets[code - 1];
    // The first request for a label fills its placeholder and later ones append, so requesting B 1
    // 2 and then B 3 4 gives [A,,], [B,1,2], [B,3,4].
    if (slot[1].isEmpty()) {
      slot = p;
    } else {
      presets.append(p);
    }
  }
  return presets;
}

int prepareExperimentRun(CliAccount& account, const ExperimentRun& run) {
  if (const int status = account.requireSignIn()) return status;
  ExpInfoViewModel& exp = account.experiments();
  QList<Experiments> list;
  try {
    list = account.run(exp.expRepository().getMyExpList());
  } catch (const std::exception&) {
    account.fail(QStringLiteral("the research server could not be reached"));
    return 1;
  }
  const Experiments* experiment = nullptr;
  for (const Experiments& e : list) {
    if (e.expId == run.experimentId) {
      // The pointer is into list, which lives until the function returns.
      experiment = &e;
      break;
    }
  }
  if (!experiment) {
    account.fail(QStringLiteral("experiment %1 is not one of your experiments on the research "
                                "server")
                     .arg(run.experimentId));
    return 2;
  }
  try {
    exp.setSelectedExp(experiment->expId, experiment->expTitle.value_or(QString()),
                       experiment->labels());
  } catch (const std::invalid_argument& e) {
    account.fail(QStringLiteral("the event labels of experiment %1 cannot be used: %2")
                     .arg(run.experimentId, QString::fromUtf8(e.what())));
    return 1;
  }
  const QStringList names = exp.eventNames();
  OrderedTextMap eventList;
  // Codes are positions in eventNames() written as text, so code 0 is the no-event entry.
  for (qsizetype code = 0; code < names.size(); ++code) {
    eventList.append({QString::number(code), names[code]});
  }
  exp.setSelectedEventList(eventList);
  exp.eventTypeSetter(run.eventType);
  if (!run.presets.isEmpty()) {
    QString unknown;
    const QList<QStringList> presets = presetsForLabels(names, run.presets, &unknown);
    if (!unknown.isEmpty()) {
      account.fail(QStringLiteral("'%1' is not an event label of experiment %2 (labels: %3)")
                       .arg(unknown, run.experimentId, names.mid(1).join(QStringLiteral(", "))));
      return 2;
    }
    exp.setEventPresets(presets);
  }
  ControllerRegistry::instance()
      .put(std::make_unique<ParticipantInfoViewModel>())
      ->setPInfo(run.participant, run.gender, run.age);
  return 0;
}

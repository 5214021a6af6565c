// senvix_ppg data list / data upload: the saved-data screens for scripted studies. The rows are
// the signed-in user's catalogue rows, uploads run the window's upload flow (only the labels
// the experiment lacks are sent, the storage limit holds, one upload at a time).

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <algorithm>
#include <cstdio>
#include <optional>

#include "algorithm/decimal.h"
#include "cli_account.h"
#include "command.h"
#include "repository/repository.h"
#include "service/saved_account.h"
#include "utils.h"
#include "viewModel/exp_info_viewmodel.h"
#include "viewModel/tab_data_list_viewmodel.h"
#include "viewModel/upload_flow.h"
#include "viewModel/user_viewmodel.h"

namespace {

// Help goes to stdout. runData returns 2 when it was printed because no arguments were given, 0
// otherwise.
void printDataHelp() {
  std::fputs(
      "Usage: senvix_ppg data list [--json] [--verbose]\n"
      "       senvix_ppg data upload ID... | --all-pending [--verbose]\n\n"
      "list     the signed-in user's recordings in the catalogue of this computer, with\n"
      "         whether each one is on the research server. Works offline with the user\n"
      "         saved by 'login' (uploaded then unknown). --json prints a JSON list of objects\n"
      "         with id, fileName, expId, expTitle, subjectId, gender, age, duration (s),\n"
      "         createdDate and uploaded (true, false, or null when the server could not be\n"
      "         asked or does not list the recording's experiment).\n"
      "upload   uploads the recordings with these catalogue ids (or every one not uploaded\n"
      "         yet) into the experiments they were made for, as the window does: only the\n"
      "         event labels the experiment lacks are sent, and nothing is sent when the\n"
      "         user's storage limit would be exceeded. Recordings already on the server are\n"
      "         not sent again.\n\n"
      "Exit status: 0 when the whole job was done (every upload accepted), 1 when not signed\n"
      "in, the server could not be reached, or an upload was refused or over the storage\n"
      "limit, 2 on a bad option or an unknown id.\n",
      stdout);
}

QByteArray jsonValue(const QJsonValue& v) {
  // QJsonDocument serialises only arrays and objects, so the value is wrapped in a one-element
  // array and the brackets are cut off: [42] becomes 42, ["a"] becomes "a".
  const QByteArray array = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
  return array.mid(1, array.size() - 2);
}

// Keys in a fixed order (QJsonObject would sort them).
QByteArray rowJson(const fileData& row, std::optional<bool> uploaded) {
  // A row without an id is written as 0; an unknown upload state is written as null.
  const QList<QPair<const char*, QJsonValue>> members = {
      {"id", QJsonValue(row.id.value_or(0))},
      {"fileName", row.fileName},
      {"expId", row.expId},
      {"expTitle", row.expTitle},
      {"subjectId", row.subjectId},
      {"gender", row.gender},
      {"age", row.age},
      {"duration", row.duration},
      {"createdDate", row.createdDate},
      {"uploaded", uploaded ? QJsonValue(*uploaded) : QJsonValue(QJsonValue::Null)},
  };
  QByteArray out = "{";
  for (const auto& [key, value] : members) {
    // `out` holds only "{" before the first member, so the comma goes before every member but the
    // first.
    if (out.size() > 1) out += ',';
    out += '"' + QByteArray(key) + "\":" + jsonValue(value);
  }
  return out + '}';
}

QString uploadedText(std::optional<bool> uploaded) {
  // "?" marks a state the server could not be asked about.
  if (!uploaded) return QStringLiteral("?");
  return *uploaded ? QStringLiteral("yes") : QStringLiteral("no");
}

// Columns on a terminal: Hangul and other East Asian wide characters take two.
int displayWidth(const QString& text) {
  // Counts per UTF-16 unit: "한글" counts 4 and "ab" counts 2. A character outside the BMP counts as
  // two narrow columns, one per surrogate.
  int width = 0;
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    const bool wide = (u >= 0x1100 && u <= 0x115F) || (u >= 0x2E80 && u <= 0xA4CF) ||
                      (u >= 0xAC00 && u <= 0xD7A3) || (u >= 0xF900 && u <= 0xFAFF) ||
                      (u >= 0xFF00 && u <= 0xFF60);
    width += wide ? 2 : 1;
  }
  return width;
}

void printTable(const QList<fileData>& rows, const QList<std::optional<bool>>& uploaded) {
  auto line = [](const QStringList& cells) {
    // Eight widths serve nine cells, because the last cell (UPLOADED) gets no padding. The padding
    // is width minus display width plus one, at least one space: "ID" in width 5 gets 4 spaces,
    // and a 40-column file name gets 1, which shifts the later columns.
    static const int widths[] = {5, 30, 24, 14, 4, 4, 9, 11};
    QString text;
    for (int i = 0; i < cells.size(); ++i) {
      text += cells[i];
      if (i + 1 == cells.size()) break;
      text += QString(std::max(1, widths[i] - displayWidth(cells[i]) + 1), QLatin1Char(' '));
    }
    std::printf("%s\n", text.toUtf8().constData());
  };
  line({"ID", "FILE", "EXPERIMENT", "PARTICIPANT", "SEX", "AGE", "DURATION", "DATE", "UPLOADED"});
  for (int i = 0; i < rows.size(); ++i) {
    const fileData& r = rows[i];
    line({QString::number(r.id.value_or(0)), r.fileName,
          QStringLiteral("%1 %2").arg(r.expId, r.expTitle), r.subjectId, r.gender, r.age,
          durationToStringWithComma(r.duration), r.createdDate, uploadedText(uploaded[i])});
  }
  // The header line is printed even when there are no rows.
  if (rows.isEmpty()) std::printf("(no recordings)\n");
}

int runList(const QStringList& options, int argc, char** argv) {
  bool json = false;
  bool verbose = false;
  for (const QString& a : options) {
    if (a == QLatin1String("--json")) {
      json = true;
    } else if (a == QLatin1String("--verbose")) {
      verbose = true;
    } else {
      std::fprintf(stderr, "senvix_ppg data list: unexpected argument '%s' (see data --help)\n",
                   qPrintable(a));
      return 2;
    }
  }
  QCoreApplication app(argc, argv);
  useProgramIdentity();
  CliAccount account(QStringLiteral("data list"), verbose);

  // The server is asked when it can be; the user saved at login lists the rows without it.
  std::optional<qint64> userId;
  std::optional<QList<Experiments>> experiments;
  // Only signedIn counts here. Any other outcome leaves userId empty, so the list falls back to
  // the account saved at login.
  if (account.run(account.users().verifyStoredLogin()) == UserViewModel::StoredLogin::signedIn) {
    userId = account.users().userId();
    try {
      // Any std::exception leaves `experiments` empty, and every row's upload state then stays
      // unknown.
      experiments = account.run(account.experiments().expRepository().getMyExpList());
    } catch (const std::exception&) {
      // No answer: the upload states stay unknown.
    }
  }
  const std::optional<savedAccount::Account> saved = savedAccount::load();
  // The saved account is rewritten when none is stored or it belongs to another user, so a later
  // offline list finds the right rows.
  if (userId && (!saved || saved->userId != *userId)) {
    savedAccount::save({*userId, account.users().userList().first().userName});
  }
  if (!userId && saved) userId = saved->userId;
  if (!userId) {
    account.fail(QStringLiteral("not signed in: run 'senvix_ppg login USERID' first"));
    return 1;
  }
  // The server could not be asked, but the rows are still listed and the exit status stays 0.
  if (!experiments) {
    std::fprintf(stderr,
                 "senvix_ppg data list: the research server could not be asked; upload states "
                 "are unknown\n");
  }

  DataListViewModel& dataList = account.dataList();
  account.run(dataList.loadDatas(userId));
  const QList<fileData> rows = dataList.fileDataList();
  QList<std::optional<bool>> uploaded;
  for (const fileData& r : rows) {
    // Even with a known experiment list, isRecordUploaded may give no answer; that row is then
    // shown as unknown.
    uploaded << (experiments ? isRecordUploaded(r, *experiments) : std::nullopt);
  }
  if (json) {
    // The array is built by hand so each row keeps its key order; rows are separated by ",\n ".
    QByteArray out = "[";
    for (int i = 0; i < rows.size(); ++i) {
      if (i > 0) out += ",\n ";
      out += rowJson(rows[i], uploaded[i]);
    }
    std::printf("%s]\n", out.constData());
  } else {
    printTable(rows, uploaded);
  }
  return 0;
}

QString outcomeText(UploadOutcome outcome, const fileData& row, double storedMiB) {
  switch (outcome) {
    case UploadOutcome::uploaded:
      // storedMiB is the total read before this upload, so the storageFull message shows what was
      // stored without this file.
      return QStringLiteral("uploaded to experiment %1 (%2)").arg(row.expId, row.expTitle);
    case UploadOutcome::refused:
      return QStringLiteral("the research server did not take the file");
    case UploadOutcome::storageFull:
      return QStringLiteral(
                 "not sent: %1 MiB stored plus this %2 MiB file reach the limit of "
                 "%3 MiB")
          .arg(QString::fromStdString(decimal::formatFixed(storedMiB, 2)),
               QString::fromStdString(decimal::formatFixed(row.fileSize.value_or(0), 2)),
               QString::number(ExpInfoViewModel::storageLimitMiB));
    case UploadOutcome::experimentMissing:
      return QStringLiteral("experiment %1 is not on the research server").arg(row.expId);
    case UploadOutcome::network:
      return QStringLiteral("the research server could not be reached");
    case UploadOutcome::busy:
    // busy and alreadyRunning get the same message. unknownRecord leaves the switch and gets "no
    // such recording", as does any value not listed.
    case UploadOutcome::alreadyRunning:
      return QStringLiteral("another upload is running");
    case UploadOutcome::unknownRecord:
      break;
  }
  return QStringLiteral("no such recording");
}

int runUpload(const QStringList& options, int argc, char** argv) {
  bool allPending = false;
  bool verbose = false;
  QList<qint64> ids;
  // Every argument is tried as a number. Only positive ids are taken, and a repeated id is kept
  // once.
  for (const QString& a : options) {
    bool ok = false;
    const qint64 id = a.toLongLong(&ok);
    if (a == QLatin1String("--all-pending")) {
      allPending = true;
    } else if (a == QLatin1String("--verbose")) {
      verbose = true;
    } else if (ok && id > 0) {
      if (!ids.contains(id)) ids << id;
    } else {
      std::fprintf(stderr, "senvix_ppg data upload: '%s' is not a recording id (see data --help)\n",
                   qPrintable(a));
      return 2;
    }
  }
  // True both when ids and --all-pending are given together and when neither is given; both cases
  // give status 2.
  if (allPending == !ids.isEmpty()) {
    std::fprintf(stderr, "senvix_ppg data upload: give recording ids or --all-pending\n");
    return 2;
  }
  QCoreApplication app(argc, argv);
  useProgramIdentity();
  CliAccount account(QStringLiteral("data upload"), verbose);
  // requireSignIn() has already printed the reason; its status (1) is returned as it is.
  if (const int status = account.requireSignIn()) return status;
  UserViewModel& users = account.users();
  DataListViewModel& dataList = account.dataList();
  ExpInfoViewModel& exp = account.experiments();
  // What the saved-data screens load when they open.
  account.run(dataList.loadDatas(users.userId()));
  account.run(exp.getMyExpList());
  account.run(exp.getTotalSize());

  // Every id is checked before anything is sent, so one unknown id stops the whole job with status
  // 2.
  for (const qint64 id : ids) {
    if (dataList.indexOfId(id) < 0) {
      account.fail(
          QStringLiteral("no recording with id %1 for this user (see 'data list')").arg(id));
      return 2;
    }
  }
  if (allPending) {
    for (const fileData& r : dataList.fileDataList()) {
      // `ids` is empty here, since --all-pending excludes ids. A row whose state is unknown counts
      // as pending and is tried.
      if (r.id && !isRecordUploaded(r, exp.myExpList()).value_or(false)) ids << *r.id;
    }
    if (ids.isEmpty()) std::printf("Nothing to upload.\n");
  }

  int status = 0;
  for (const qint64 id : ids) {
    // The row is fetched from the current list on each pass; value() gives a default row when the
    // id is no longer found.
    const fileData row = dataList.fileDataList().value(dataList.indexOfId(id));
    // Rows already on the server are skipped and do not change the status.
    if (isRecordUploaded(row, exp.myExpList()).value_or(false)) {
      std::printf("%lld %s: already on the research server\n", static_cast<long long>(id),
                  row.fileName.toUtf8().constData());
      continue;
    }
    const double storedMiB = exp.totalSize();
    const UploadOutcome outcome =
        account.run(uploadRecording(&dataList, &exp, &users, id, UploadReload::whenSignedIn,
                                    QStringLiteral("Upload processing")));
    const QString text =
        QStringLiteral("%1 %2: %3")
            .arg(QString::number(id), row.fileName, outcomeText(outcome, row, storedMiB));
    if (outcome == UploadOutcome::uploaded) {
      std::printf("%s\n", text.toUtf8().constData());
    } else {
      std::fprintf(stderr, "%s\n", text.toUtf8().constData());
      // `status` keeps the worst outcome so far: 2 for unknownRecord, 1 for any other failure. The
      // loop goes on with the next id.
      status = std::max(status, outcome == UploadOutcome::unknownRecord ? 2 : 1);
    }
    // Flushing after each id keeps the stdout progress lines in order with the stderr ones.
    std::fflush(stdout);
  }
  return status;
}

int runData(const QStringList& args, int argc, char** argv) {
  // --help anywhere prints help with status 0; no arguments at all print help with status 2.
  if (args.isEmpty() || args.first() == QLatin1String("-h") ||
      args.first() == QLatin1String("--help") || args.contains(QLatin1String("--help"))) {
    printDataHelp();
    return args.isEmpty() ? 2 : 0;
  }
  const QString sub = args.first();
  if (sub == QLatin1String("list")) return runList(args.mid(1), argc, argv);
  if (sub == QLatin1String("upload")) return runUpload(args.mid(1), argc, argv);
  std::fprintf(stderr, "senvix_ppg data: unknown sub-command '%s' (list or upload)\n",
               qPrintable(sub));
  return 2;
}

// Registers `data` with its usage line and summary; the sub-command is chosen inside runData.
const CommandRegistration registration(HostCommand{
    QStringLiteral("data"), QStringLiteral("data list [--json] | upload ID...|--all-pending"),
    QStringLiteral("list or upload the signed-in user's recordings"), runData});

}  // namespace

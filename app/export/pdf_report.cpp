/*
 * Draws a one-page A4 PDF report with QPainter on a logical page 1000 units wide, whose height
 * follows from the writer's aspect ratio. writeReport stacks the sections from top to bottom with
 * a running y: the header block, a heart-rate chart with shaded event bands, a ten-second PPG
 * chart, the HRV grid, one line from a fresh beat analysis of the raw file, and the per-event
 * table from eventSummaries, which is cut off above the footer. Each chart is built as a Qt Charts
 * item and rendered through a short-lived graphics scene. The PDF goes through a QSaveFile and is
 * committed only after the painter has finished.
 */
#include "export/pdf_report.h"

#include <QAreaSeries>
#include <QChart>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "algorithm/decimal.h"
#include "analysis/beat_analysis.h"
#include "measurement/recording_files.h"
#include "utils.h"

namespace report {

namespace {

// writeReport scales the painter so that 1000 units span the page width; at 300 dpi A4 is 2480
// pixels wide, a scale of 2.48, which makes the page about 1414 units high.
constexpr double kPageW = 1000;  // logical page width; A4 height follows
constexpr double kMargin = 50;
const QColor kPrimary(0x24, 0x30, 0x6B);
// Six colours, reused in turn when there are more event codes.
const QColor kEventColors[] = {QColor(0xE6, 0x9F, 0x00), QColor(0x56, 0xB4, 0xE9),
                               QColor(0x00, 0x9E, 0x73), QColor(0xCC, 0x79, 0xA7),
                               QColor(0xD5, 0x5E, 0x00), QColor(0x00, 0x72, 0xB2)};

QString fixed(double v, int decimals) {
  return QString::fromStdString(decimal::formatFixed(v, decimals));
}

QString durationText(double seconds) {
  // Rounded to whole microseconds for durationToString.
  return durationToString(std::chrono::microseconds(std::llround(seconds * 1e6)));
}

QFont font(double pixels, bool bold = false) {
  QFont f(QStringLiteral("Noto Sans CJK KR"));
  // Truncated to whole pixels in logical units; the painter's page scale enlarges them afterwards.
  f.setPixelSize(static_cast<int>(pixels));
  f.setBold(bold);
  return f;
}

// The heart rate of each whole second with a measured value (the last row of a second wins).
std::map<qint64, double> hrBySecond(const recording::Recording& r) {
  std::map<qint64, double> out;
  for (const recording::HrRow& row : r.hr) {
    const qint64 s = std::llround(row.t);
    if (s >= 0) out[s] = row.bpm;
  }
  for (auto it = out.begin(); it != out.end();) {
    // Runs after the last-row-wins pass, so a zero or negative rate in a second's last row removes
    // that second, even if an earlier row held a value.
    it = it->second > 0 ? std::next(it) : out.erase(it);
  }
  return out;
}

struct EventRun {
  QString code;
  double start, end;
};

std::vector<EventRun> eventRuns(const recording::Recording& r) {
  std::vector<EventRun> runs;
  for (std::size_t i = 0; i < r.raw.size();) {
    std::size_t j = i;
    while (j < r.raw.size() && r.raw[j].code == r.raw[i].code) ++j;
    if (r.raw[i].code != QLatin1String("0")) {
      // The band ends one row period (0.02 s) after the last row's time, so it covers that row.
      runs.push_back({r.raw[i].code, r.raw[i].t, r.raw[j - 1].t + 0.02});
    }
    i = j;
  }
  return runs;
}

// Draws `chart` into `target` on the page: the chart is laid out at its own size and scaled.
void drawChart(QPainter& p, QChart* chart, const QRectF& target) {
  QGraphicsScene scene;
  // The scene takes ownership of the chart and deletes it, with its series and axes, when the
  // function returns, so each chart passed in is used once.
  scene.addItem(chart);
  chart->setGeometry(QRectF(QPointF(0, 0), target.size()));
  // Source and target have the same size in logical units, so the painter's page scale does the
  // enlarging.
  scene.render(&p, target, QRectF(QPointF(0, 0), target.size()));
}

QValueAxis* axis(const QString& title, double lo, double hi) {
  auto* a = new QValueAxis;
  a->setTitleText(title);
  a->setRange(lo, hi);
  // May widen the range to round tick values.
  a->applyNiceNumbers();
  a->setLabelFormat(QStringLiteral("%g"));
  a->setTitleFont(font(11));
  a->setLabelsFont(font(10));
  return a;
}

QChart* newChart(const QString& title) {
  auto* chart = new QChart;
  chart->setTitle(title);
  chart->setTitleFont(font(14, true));
  chart->setBackgroundVisible(false);
  chart->setMargins(QMargins(4, 4, 4, 4));
  chart->legend()->setFont(font(10));
  chart->legend()->setAlignment(Qt::AlignBottom);
  return chart;
}

QChart* hrChart(const recording::Recording& r) {
  QChart* chart = newChart(QStringLiteral("심박수 추이"));
  const std::map<qint64, double> hr = hrBySecond(r);
  double lo = 40, hi = 120;
  if (!hr.empty()) {
    const auto [mn, mx] = std::minmax_element(
        hr.begin(), hr.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    // A margin of five beats, then out to the next ten: a minimum of 62 and a maximum of 118 give
    // 50 to 130; without HR the axis stays 40 to 120.
    lo = std::floor((mn->second - 5) / 10) * 10;
    hi = std::ceil((mx->second + 5) / 10) * 10;
  }
  // At least one second, so the x axis never has zero width.
  const double duration = std::max(r.durationSeconds(), 1.0);
  auto* xAxis = axis(QStringLiteral("시간 (초)"), 0, duration);
  auto* yAxis = axis(QStringLiteral("HR (BPM)"), lo, hi);
  chart->addAxis(xAxis, Qt::AlignBottom);
  chart->addAxis(yAxis, Qt::AlignLeft);

  // Event intervals as shaded bands behind the line, one colour and legend entry per code.
  std::map<QString, QColor> colors;
  for (const EventRun& e : eventRuns(r)) {
    const bool first = !colors.count(e.code);
    if (first) {
      // The right side of = is evaluated before the map gains the new code, so the first code gets
      // the first colour and the seventh wraps back to it.
      colors[e.code] = kEventColors[colors.size() % std::size(kEventColors)];
    }
    auto* upper = new QLineSeries;
    auto* lower = new QLineSeries;
    upper->append({{e.start, hi}, {e.end, hi}});
    lower->append({{e.start, lo}, {e.end, lo}});
    auto* band = new QAreaSeries(upper, lower);
    // An area series does not own its bounds.
    upper->setParent(band);
    lower->setParent(band);
    QColor fill = colors[e.code];
    fill.setAlpha(70);
    band->setBrush(fill);
    band->setPen(Qt::NoPen);
    const QString description = r.eventDescription(e.code);
    band->setName(description.isEmpty() ? e.code : e.code + QStringLiteral(" ") + description);
    chart->addSeries(band);
    band->attachAxis(xAxis);
    band->attachAxis(yAxis);
    // Only a code's first band keeps its legend marker, so each code appears once in the legend.
    if (!first) chart->legend()->markers(band).first()->setVisible(false);
  }
  // Added after the bands, so the line is drawn on top of them.
  auto* line = new QLineSeries;
  line->setName(QStringLiteral("HR"));
  line->setPen(QPen(kPrimary, 2));
  for (const auto& [s, bpm] : hr) line->append(static_cast<double>(s), bpm);
  chart->addSeries(line);
  line->attachAxis(xAxis);
  line->attachAxis(yAxis);
  return chart;
}

QChart* ppgChart(const recording::Recording& r) {
  const bool counts = !r.counts.empty();
  // Ten seconds from the middle of the run, past the warm-up where possible.
  const std::size_t n = r.raw.size();
  const std::size_t len = std::min<std::size_t>(n, 500);
  std::size_t from = n > len ? (n - len) / 2 : 0;
  // The window is 500 rows, ten seconds at 50 Hz, and it starts no earlier than row 100 when that
  // many spare rows exist. Example: 600 rows give from 50, raised to 100; 10000 rows give 4750.
  if (n >= len + 100) from = std::max<std::size_t>(from, 100);
  QChart* chart = newChart(
      QStringLiteral("PPG 10초 구간 (%1)")
          .arg(counts ? QStringLiteral("센서 PPG, counts") : QStringLiteral("raw 파일의 PPG")));
  chart->legend()->hide();
  auto* line = new QLineSeries;
  line->setPen(QPen(QColor(0xC0, 0x39, 0x2B), 1.5));
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  for (std::size_t i = from; i < from + len; ++i) {
    // Counts are indexed by raw row; NaN samples are left out of both the line and the range.
    const double v = counts ? r.counts[i] : r.raw[i].ppg;
    if (std::isnan(v)) continue;
    line->append(r.raw[i].t, v);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  if (!std::isfinite(lo)) lo = 0, hi = 1;
  if (hi == lo) hi = lo + 1;
  // A 5 % margin above and below keeps the trace off the frame.
  const double pad = (hi - lo) * 0.05;
  auto* xAxis = axis(QStringLiteral("시간 (초)"), r.raw[from].t, r.raw[from + len - 1].t);
  auto* yAxis = axis(counts ? QStringLiteral("counts") : QStringLiteral("PPG"), lo - pad, hi + pad);
  chart->addAxis(xAxis, Qt::AlignBottom);
  chart->addAxis(yAxis, Qt::AlignLeft);
  chart->addSeries(line);
  line->attachAxis(xAxis);
  line->attachAxis(yAxis);
  return chart;
}

void drawLabelValue(QPainter& p, double x, double y, const QString& label, const QString& value) {
  p.setFont(font(13, true));
  p.setPen(kPrimary);
  p.drawText(QPointF(x, y), label);
  p.setFont(font(13));
  p.setPen(Qt::black);
  // Values start 95 units right of the label, a fixed column.
  p.drawText(QPointF(x + 95, y), value);
}

void drawHeader(QPainter& p, const recording::Recording& r) {
  p.setFont(font(26, true));
  p.setPen(kPrimary);
  p.drawText(QPointF(kMargin, kMargin + 26), QStringLiteral("측정 보고서"));
  p.setFont(font(12));
  p.setPen(Qt::darkGray);
  p.drawText(QPointF(kMargin, kMargin + 48), QFileInfo(r.rawPath).fileName());
  p.setPen(QPen(kPrimary, 2));
  p.drawLine(QPointF(kMargin, kMargin + 58), QPointF(kPageW - kMargin, kMargin + 58));

  const auto& s = r.sidecar;
  // Each missing sidecar part shows as "-".
  const QString none = QStringLiteral("-");
  QString experiment = none, participant = none, sensor = none;
  if (s && s->experiment) experiment = s->experiment->title + " (" + s->experiment->id + ")";
  if (s && s->participant) {
    participant = QStringLiteral("%1 · %2 · %3세")
                      .arg(s->participant->id, s->participant->gender)
                      .arg(s->participant->age);
  }
  if (s && !s->sensorName.isEmpty()) sensor = s->sensorName + " (" + s->sensorId + ")";
  const double y = kMargin + 88;
  const double col2 = kPageW / 2 + 10;
  drawLabelValue(p, kMargin, y, QStringLiteral("실험"), experiment);
  drawLabelValue(p, kMargin, y + 24, QStringLiteral("참여자"), participant);
  drawLabelValue(p, kMargin, y + 48, QStringLiteral("센서"), sensor);
  drawLabelValue(p, col2, y, QStringLiteral("시작"),
                 r.startTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
  drawLabelValue(p, col2, y + 24, QStringLiteral("측정 시간"), durationText(r.durationSeconds()));
  QString rows = QStringLiteral("%1행, 50 Hz").arg(r.raw.size());
  if (s && !s->gaps.empty()) rows += QStringLiteral(", 끊김 %1회").arg(s->gaps.size());
  drawLabelValue(p, col2, y + 48, QStringLiteral("데이터"), rows);
}

void drawSectionTitle(QPainter& p, double y, const QString& title) {
  p.setFont(font(15, true));
  p.setPen(kPrimary);
  p.drawText(QPointF(kMargin, y), title);
}

double drawHrv(QPainter& p, double y, const recording::Recording& r) {
  drawSectionTitle(p, y, QStringLiteral("HRV 지표 (마지막 행)"));
  y += 10;
  // The first column of the HRV header is dropped; the rest name the values in lastHrv, which must
  // match them in count, or the section shows only a notice.
  const QStringList names = QString::fromLatin1(recording::kHrvHeader).split(',').mid(1);
  if (r.lastHrv.size() != static_cast<std::size_t>(names.size())) {
    p.setFont(font(12));
    p.setPen(Qt::darkGray);
    p.drawText(QPointF(kMargin, y + 18), QStringLiteral("HRV 파일이 없습니다."));
    return y + 30;
  }
  const double colW = (kPageW - 2 * kMargin) / 3;
  const double rowH = 17;
  for (int i = 0; i < names.size(); ++i) {
    // Filled column by column, nine rows each: index 10 is the second column's second row, and
    // even rows get a light stripe.
    const double x = kMargin + (i / 9) * colW;
    const double yy = y + 16 + (i % 9) * rowH;
    if ((i % 9) % 2 == 0) p.fillRect(QRectF(x, yy - 13, colW - 8, rowH), QColor(0xF2, 0xF3, 0xF8));
    p.setPen(Qt::black);
    p.setFont(font(11));
    p.drawText(QPointF(x + 4, yy), names[i]);
    p.setFont(font(11, true));
    p.drawText(QRectF(x, yy - 13, colW - 14, rowH), Qt::AlignRight | Qt::AlignVCenter,
               fixed(r.lastHrv[static_cast<std::size_t>(i)], 1));
  }
  // Always returns the height of a full nine-row grid, whatever the number of names.
  return y + 16 + 9 * rowH;
}

// The offline beat-to-beat analysis of the whole recording, in one line of key figures.
double drawBeatAnalysis(QPainter& p, double y, const recording::Recording& r) {
  drawSectionTitle(p, y, QStringLiteral("박동 분석 (전체 기록)"));
  analysis::RecordingSignal signal;
  QString error;
  QString text;
  // The raw file is read again from r.rawPath, so a missing or unreadable file yields a message in
  // place of the figures.
  if (!analysis::loadRecordingSignal(r.rawPath, &signal, &error)) {
    text = QStringLiteral("분석할 수 없습니다: ") + error;
  } else {
    const auto beats = analysis::analyseBeats(signal);
    const analysis::HrvResult h = analysis::recordingHrv(signal, beats).whole;
    auto v = [](const std::optional<double>& x, int decimals) {
      return x ? fixed(*x, decimals) : QStringLiteral("-");
    };
    // After %1 takes the beat count, the seven strings fill %2 to %8 in order; "%%8" leaves one
    // literal percent sign before the low-reliability note, which is empty otherwise.
    text = QStringLiteral(
               "박동 %1 · 평균 NN %2 ms · SDNN %3 ms · RMSSD %4 ms · pNN50 %5 % · "
               "LF/HF %6 · 제외 %7 %%8")
               .arg(beats.size())
               .arg(v(h.meanNn, 1), v(h.sdnn, 1), v(h.rmssd, 1), v(h.pnn50, 1), v(h.lfHf, 2),
                    fixed(h.excludedShare * 100, 1),
                    h.unreliable ? QStringLiteral(" (신뢰도 낮음)") : QString());
  }
  p.setFont(font(12));
  p.setPen(Qt::black);
  // The 36-unit box holds about two wrapped lines, and the section always advances y by 46.
  p.drawText(QRectF(kMargin, y + 8, kPageW - 2 * kMargin, 36), Qt::AlignLeft | Qt::TextWordWrap,
             text);
  return y + 46;
}

void drawEventTable(QPainter& p, double y, double bottom, const recording::Recording& r) {
  drawSectionTitle(p, y, QStringLiteral("이벤트별 요약"));
  const std::vector<EventSummary> rows = eventSummaries(r);
  const QStringList heads = {QStringLiteral("코드"),    QStringLiteral("설명"),
                             QStringLiteral("행 수"),   QStringLiteral("시간"),
                             QStringLiteral("평균 HR"), QStringLiteral("최소 HR"),
                             QStringLiteral("최대 HR")};
  // The widths add up to 900, the page width less both margins.
  const double widths[] = {60, 300, 90, 130, 110, 110, 100};
  const double rowH = 20;
  y += 12;
  auto cells = [&](const QStringList& texts, double yy, bool head) {
    double x = kMargin;
    p.setFont(font(12, head));
    p.setPen(head ? Qt::white : Qt::black);
    if (head) p.fillRect(QRectF(kMargin, yy, kPageW - 2 * kMargin, rowH), kPrimary);
    for (int c = 0; c < texts.size(); ++c) {
      // Only the description column is left-aligned.
      const Qt::Alignment align = c == 1 ? Qt::AlignLeft : Qt::AlignRight;
      p.drawText(QRectF(x + 4, yy, widths[c] - 8, rowH), align | Qt::AlignVCenter, texts[c]);
      x += widths[c];
    }
  };
  cells(heads, y, true);
  y += rowH;
  auto hrText = [](double v) { return std::isnan(v) ? QStringLiteral("-") : fixed(v, 1); };
  for (const EventSummary& e : rows) {
    // A row that would cross bottom is replaced by an overflow notice, and all later rows are
    // dropped.
    if (y + rowH > bottom) {
      p.setFont(font(11));
      p.drawText(QPointF(kMargin, y + 14), QStringLiteral("… (더 있음)"));
      break;
    }
    cells({e.code, e.description, QString::number(e.rows), durationText(e.seconds),
           hrText(e.meanHr), hrText(e.minHr), hrText(e.maxHr)},
          y, false);
    p.setPen(QColor(0xDD, 0xDD, 0xDD));
    p.drawLine(QPointF(kMargin, y + rowH), QPointF(kPageW - kMargin, y + rowH));
    y += rowH;
  }
}

}  // namespace

std::vector<EventSummary> eventSummaries(const recording::Recording& r) {
  // Keyed by the code's numeric value, so the table lists codes in numeric order.
  std::map<qint64, EventSummary> byCode;
  std::map<qint64, std::vector<double>> hrs;
  for (const recording::RawRow& row : r.raw) {
    EventSummary& e = byCode[row.code.toLongLong()];
    e.code = row.code;
    ++e.rows;
  }
  for (const auto& [second, bpm] : hrBySecond(r)) {
    // Each second is counted for the code of its first row: second 12 looks at row 600 at 50 Hz,
    // and seconds past the last row are skipped.
    const std::size_t row = static_cast<std::size_t>(second) * recording::kSampleRateHz;
    if (row < r.raw.size()) hrs[r.raw[row].code.toLongLong()].push_back(bpm);
  }
  std::vector<EventSummary> out;
  for (auto& [code, e] : byCode) {
    // Code 0 without a description of its own is labelled as having no event.
    e.description = code == 0 && r.eventDescription(e.code).isEmpty()
                        ? QStringLiteral("이벤트 없음")
                        : r.eventDescription(e.code);
    // 0.02 s per row: 150 rows give 3.00 s.
    e.seconds = decimal::roundTo(static_cast<double>(e.rows) * 0.02, 2);
    const std::vector<double>& v = hrs[code];
    if (v.empty()) {
      // NaN shows as "-" in the table.
      e.meanHr = e.minHr = e.maxHr = std::numeric_limits<double>::quiet_NaN();
    } else {
      double sum = 0;
      for (double x : v) sum += x;
      e.meanHr = sum / static_cast<double>(v.size());
      e.minHr = *std::min_element(v.begin(), v.end());
      e.maxHr = *std::max_element(v.begin(), v.end());
    }
    out.push_back(e);
  }
  return out;
}

QString defaultReportPath(const QString& rawPath) {
  const QFileInfo info(rawPath);
  // completeBaseName drops only the last suffix, as in the EDF path.
  return info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".pdf");
}

bool writeReport(const recording::Recording& r, const QString& pdfPath, QString* error) {
  // QSaveFile writes aside and replaces pdfPath only on commit.
  QSaveFile file(pdfPath);
  if (!file.open(QIODevice::WriteOnly)) {
    *error = QStringLiteral("cannot write %1: %2").arg(pdfPath, file.errorString());
    return false;
  }
  {
    // The writer and painter live in this block, so the PDF is finished before commit.
    QPdfWriter writer(&file);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(300);
    writer.setTitle(QStringLiteral("측정 보고서 ") + QFileInfo(r.rawPath).fileName());
    writer.setCreator(QStringLiteral("Senvix PPG " SENVIX_VERSION));
    QPainter p;
    if (!p.begin(&writer)) {
      // After cancelWriting, the partial file is discarded instead of committed.
      file.cancelWriting();
      *error = QStringLiteral("cannot start the PDF %1").arg(pdfPath);
      return false;
    }
    const double scale = writer.width() / kPageW;
    const double pageH = writer.height() / scale;
    p.scale(scale, scale);
    p.setRenderHint(QPainter::Antialiasing);

    drawHeader(p, r);
    // Vertical layout in logical units: the header ends above 150, the HR chart takes 330 with a
    // gap of 10, and the PPG chart takes 250 with a gap of 30.
    double y = kMargin + 150;
    drawChart(p, hrChart(r), QRectF(kMargin - 10, y, kPageW - 2 * kMargin + 20, 330));
    y += 340;
    drawChart(p, ppgChart(r), QRectF(kMargin - 10, y, kPageW - 2 * kMargin + 20, 250));
    y += 280;
    y = drawHrv(p, y, r) + 40;
    y = drawBeatAnalysis(p, y, r) + 20;
    // The table stops 20 units above the bottom margin, where the footer line is drawn.
    drawEventTable(p, y, pageH - kMargin - 20, r);

    p.setFont(font(10));
    p.setPen(Qt::darkGray);
    p.drawText(QRectF(kMargin, pageH - kMargin, kPageW - 2 * kMargin, 16),
               Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Senvix PPG " SENVIX_VERSION));
    p.end();
  }
  if (!file.commit()) {
    *error = QStringLiteral("cannot write %1: %2").arg(pdfPath, file.errorString());
    return false;
  }
  return true;
}

}  // namespace report

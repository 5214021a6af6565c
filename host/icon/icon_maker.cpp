// Draws the program icon from our logo: the rounded-square mark at the top of
// logoVertical.png, on a transparent square canvas, as a Windows .ico (16-256 px) and as
// PNG files for the Linux icon theme.
//
//   senvix_icon_maker LOGO.png OUT.ico PNG_DIR

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QSaveFile>
#include <QVector>

#include <cstdio>
#include <iterator>

namespace {

constexpr int kSizes[] = {16, 24, 32, 48, 64, 128, 256};

bool isBackground(QRgb p) {
  return qAlpha(p) < 16 || (qRed(p) > 235 && qGreen(p) > 235 && qBlue(p) > 235);
}

// The mark is the drawing in the upper half of the logo (the lettering is below it).
QRect markBounds(const QImage& logo) {
  QRect box;
  for (int y = 0; y < logo.height() / 2; ++y) {
    for (int x = 0; x < logo.width(); ++x) {
      if (!isBackground(logo.pixel(x, y))) box |= QRect(x, y, 1, 1);
    }
  }
  return box;
}

// Background that touches the border becomes transparent, so the rounded corners are clear
// whatever the logo's own background; white inside the mark (the pulse line) stays.
void clearOuterBackground(QImage& image) {
  QVector<QPoint> stack;
  for (int x = 0; x < image.width(); ++x) stack << QPoint(x, 0) << QPoint(x, image.height() - 1);
  for (int y = 0; y < image.height(); ++y) stack << QPoint(0, y) << QPoint(image.width() - 1, y);
  while (!stack.isEmpty()) {
    const QPoint p = stack.takeLast();
    if (!image.rect().contains(p)) continue;
    const QRgb c = image.pixel(p);
    if (c == 0 || !isBackground(c)) continue;
    image.setPixel(p, 0);
    stack << p + QPoint(1, 0) << p - QPoint(1, 0) << p + QPoint(0, 1) << p - QPoint(0, 1);
  }
}

QImage squareMark(const QImage& logo) {
  const QRect box = markBounds(logo);
  const int side = qMax(box.width(), box.height());
  QImage canvas(side, side, QImage::Format_ARGB32);
  canvas.fill(Qt::transparent);
  QPainter painter(&canvas);
  painter.drawImage(QPoint((side - box.width()) / 2, (side - box.height()) / 2), logo, box);
  painter.end();
  clearOuterBackground(canvas);
  return canvas;
}

void put16(QByteArray& out, int v) {
  out.append(char(v & 0xff));
  out.append(char((v >> 8) & 0xff));
}
void put32(QByteArray& out, quint32 v) {
  put16(out, int(v & 0xffff));
  put16(out, int(v >> 16));
}

// A 32-bit DIB entry (colour rows bottom-up, then the 1-bit mask), as every Windows reads.
QByteArray dibEntry(const QImage& image) {
  const int size = image.width();
  const int maskStride = ((size + 31) / 32) * 4;
  QByteArray out;
  put32(out, 40);
  put32(out, quint32(size));
  put32(out, quint32(size * 2));  // colour and mask stacked
  put16(out, 1);
  put16(out, 32);
  put32(out, 0);
  put32(out, quint32(size * size * 4 + maskStride * size));
  for (int i = 0; i < 4; ++i) put32(out, 0);
  for (int y = size - 1; y >= 0; --y) {
    for (int x = 0; x < size; ++x) {
      const QRgb p = image.pixel(x, y);
      out.append(char(qBlue(p)))
          .append(char(qGreen(p)))
          .append(char(qRed(p)))
          .append(char(qAlpha(p)));
    }
  }
  for (int y = size - 1; y >= 0; --y) {
    QByteArray row(maskStride, '\0');
    for (int x = 0; x < size; ++x) {
      if (qAlpha(image.pixel(x, y)) == 0) row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
    }
    out.append(row);
  }
  return out;
}

QByteArray pngEntry(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: senvix_icon_maker LOGO.png OUT.ico PNG_DIR\n");
    return 2;
  }
  QImage logo(QString::fromLocal8Bit(argv[1]));
  if (logo.isNull()) {
    std::fprintf(stderr, "senvix_icon_maker: cannot read %s\n", argv[1]);
    return 1;
  }
  logo = logo.convertToFormat(QImage::Format_ARGB32);
  const QImage mark = squareMark(logo);
  const QString pngDir = QString::fromLocal8Bit(argv[3]);
  QDir().mkpath(pngDir);

  QVector<QByteArray> entries;
  for (int size : kSizes) {
    const QImage image = mark.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                             .convertToFormat(QImage::Format_ARGB32);
    // 256 px as PNG keeps the file small; Windows Vista and later read PNG entries.
    entries << (size == 256 ? pngEntry(image) : dibEntry(image));
    if (!image.save(QStringLiteral("%1/%2.png").arg(pngDir).arg(size), "PNG")) {
      std::fprintf(stderr, "senvix_icon_maker: cannot write %s\n", argv[3]);
      return 1;
    }
  }

  QByteArray ico;
  put16(ico, 0);
  put16(ico, 1);  // icon
  put16(ico, int(std::size(kSizes)));
  quint32 offset = quint32(6 + 16 * entries.size());
  for (int i = 0; i < entries.size(); ++i) {
    const int size = kSizes[i];
    ico.append(char(size == 256 ? 0 : size)).append(char(size == 256 ? 0 : size));
    ico.append(char(0)).append(char(0));
    put16(ico, 1);
    put16(ico, 32);
    put32(ico, quint32(entries[i].size()));
    put32(ico, offset);
    offset += quint32(entries[i].size());
  }
  for (const QByteArray& e : entries) ico.append(e);

  QSaveFile out(QString::fromLocal8Bit(argv[2]));
  if (!out.open(QIODevice::WriteOnly) || out.write(ico) != ico.size() || !out.commit()) {
    std::fprintf(stderr, "senvix_icon_maker: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}

// Brindle - writing the report to a file so that a failed save leaves the old file as it was
#include "report_file.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QSaveFile>

namespace brindle::workbench {

namespace {

QString CannotCreate(const QString& fileName, const QString& why) {
  return QStringLiteral("Cannot create file %1: %2").arg(QDir::toNativeSeparators(fileName), why);
}

QString CannotWrite(const QString& fileName, const QString& why, bool existed) {
  QString message = QStringLiteral("Cannot write file %1: %2.").arg(QDir::toNativeSeparators(fileName), why);
  if (existed) message += QStringLiteral(" The file keeps its earlier contents.");
  return message;
}

// Writes all of contents to the file, which is open unbuffered. A write that
// stores only part is followed by one for the rest, which then fails with the
// system's reason (a short write alone says nothing about why). Qt's own
// buffer would hold that failure back until QSaveFile::commit, which does not
// see it and puts the partial file in place of the old one.
bool WriteAll(QFileDevice& file, const QByteArray& contents) {
  qint64 written = 0;
  while (written < contents.size()) {
    const qint64 part = file.write(contents.constData() + written, contents.size() - written);
    if (part <= 0) return false;
    written += part;
  }
  return true;
}

}  // namespace

QString SaveReportFile(const QString& fileName, const QByteArray& contents) {
  const QFileInfo target(fileName);
  const bool existed = target.exists();

  // A device or a pipe has no contents to keep, and a temporary file renamed
  // over it would replace the device itself: write into it directly.
  if (existed && !target.isFile() && !target.isDir()) {
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return CannotCreate(fileName, file.errorString());
    if (!WriteAll(file, contents)) return CannotWrite(fileName, file.errorString(), false);
    return {};
  }

  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return CannotCreate(fileName, file.errorString());
  if (!WriteAll(file, contents)) {
    const QString why = file.errorString();
    file.cancelWriting();
    return CannotWrite(fileName, why, existed);
  }
  // Only now, with every byte written, does the new file take the old one's
  // place.
  if (!file.commit()) return CannotWrite(fileName, file.errorString(), existed);
  return {};
}

}  // namespace brindle::workbench

// Brindle - writing the report to a file so that a failed save leaves the old file as it was
#pragma once

#include <QByteArray>
#include <QString>

namespace brindle::workbench {

// Writes contents to the file fileName. A regular file (new or existing) is
// written to a temporary file beside it that replaces it only once every byte
// is on disk, so a failure (a full disk, a missing folder, no permission)
// leaves the old file and its contents as they were. A device or pipe is
// written in place. Returns an empty text on success, otherwise the message
// for the user: which file could not be created or written, and why.
QString SaveReportFile(const QString& fileName, const QByteArray& contents);

}  // namespace brindle::workbench

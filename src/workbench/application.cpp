// Brindle - the workbench's application object: the error report for exceptions that leave a handler
#include "application.h"

#include <QMessageBox>
#include <exception>

namespace brindle::workbench {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(QStringLiteral("brindle"));
  setApplicationDisplayName(QStringLiteral("Brindle"));
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  // The form's handlers report the library's exceptions themselves; this is
  // the backstop for anything else that reaches the event loop.
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    QMessageBox::critical(activeWindow(), applicationDisplayName(), QString::fromUtf8(e.what()));
  }
  return false;
}

}  // namespace brindle::workbench

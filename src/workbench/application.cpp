// Brindle - the workbench's application object: the error report for exceptions that leave a handler
#include "application.h"

#include <QIcon>
#include <QMessageBox>
#include <QWidget>
#include <exception>

namespace brindle::workbench {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  // No display name: on X11 and Wayland Qt appends one to every window title
  // that does not end with it, so the save dialog would not read "Save report".
  setApplicationName(QStringLiteral("brindle"));
  // The desktop entry the window belongs to, for its name and icon in a dock.
  setDesktopFileName(QStringLiteral("brindle"));
  setWindowIcon(QIcon(QStringLiteral(":/brindle/brindle.svg")));
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  // The form's handlers report the library's exceptions themselves; this is
  // the backstop for anything else that reaches the event loop.
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    QWidget* window = activeWindow();
    const QString title = window ? window->windowTitle() : QStringLiteral("Brindle");
    QMessageBox::critical(window, title, QString::fromUtf8(e.what()));
  }
  return false;
}

}  // namespace brindle::workbench

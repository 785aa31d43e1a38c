// Brindle - the workbench's application object: the error report for exceptions that leave a handler
#pragma once

#include <QApplication>

namespace brindle::workbench {

// Shows the message of an exception that leaves an event handler in an
// error box, as the platform's default error report does, and goes on.
class TApplication : public QApplication {
 public:
  TApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace brindle::workbench

// Brindle - the workbench program: locale settings, the start-up exercise, then the window
#include <QApplication>
#include <clocale>
#include <cstdio>

#include "application.h"
#include "brindle/brindle.h"
#include "brindle/learn.h"
#include "main_form.h"

int main(int argc, char** argv) {
  // The library first: the locale's settings, then the sample calls, before
  // any window exists.
  brindle::LoadFormatSettingsFromSystem();
  try {
    brindle::learn::RunStartupExercise();
  } catch (const brindle::Exception& e) {
    std::fprintf(stderr, "brindle: %s: %s\n", e.ClassName(), e.Message().c_str());
    return 1;
  }

  brindle::workbench::TApplication app(argc, argv);
  // Qt sets the C library's locale from the environment; numbers are written
  // and read by our own routines under FormatSettings, so keep C's neutral.
  std::setlocale(LC_NUMERIC, "C");
  brindle::learn::SetBeepHandler([] { QApplication::beep(); });

  brindle::workbench::TForm2 form;
  form.show();
  return app.exec();
}

// Translation through Qt Core: QCoreApplication, QTranslator and the system locale name.
#include <QCoreApplication>
#include <QLocale>
#include <QString>
#include <QThread>
#include <QTranslator>

#include <cstdlib>
#include <memory>
#include <new>

#include "output/message_output.h"
#include "driver/translation.h"

namespace {
// Global by design: Qt has one application object a process, from start-up to the end of
// the run, and the translator installed in it. The application object keeps a reference to
// the argument count for its whole life.
int applicationArgc = 0;
std::unique_ptr<QCoreApplication> application;
std::unique_ptr<QTranslator> translator;

std::string translateWithQt(const CatalogueEntry& entry) {
  return QCoreApplication::translate(entry.context, entry.source, entry.comment)
      .toLocal8Bit()
      .toStdString();
}
// Qt's data for the main thread and its application object cannot be unwound when memory
// runs out while they are being made (the process would crash instead of telling it): while
// they are made, memory set aside beforehand is given back at the first failure, so that the
// allocation is made again and they are made whole.
constexpr size_t kStartUpReserve = 64 * 1024;
void* startUpReserve = nullptr;

void releaseStartUpReserve() {
  if (startUpReserve == nullptr) throw std::bad_alloc();
  std::free(startUpReserve);
  startUpReserve = nullptr;
}

struct StartUpReserve {
  std::new_handler previous;
  StartUpReserve() {
    startUpReserve = std::malloc(kStartUpReserve);
    if (startUpReserve == nullptr) throw std::bad_alloc();
    previous = std::set_new_handler(releaseStartUpReserve);
  }
  ~StartUpReserve() {
    std::set_new_handler(previous);
    std::free(startUpReserve);
    startUpReserve = nullptr;
  }
};
}  // namespace

int startTranslation(int& argc, char** argv, const std::string& catalogueDirectory) {
  applicationArgc = argc;
  // The application object runs no event loop: it gets the plain one, not GLib's, which ends
  // the process when an allocation of its own fails instead of letting the run tell it.
  setenv("QT_NO_GLIB", "1", 1);
  {
    const StartUpReserve reserve;
    QThread::currentThread();
    application = std::make_unique<QCoreApplication>(applicationArgc, argv);
  }
  const QString localeName = QLocale::system().name();
  translator = std::make_unique<QTranslator>();
  const QString catalogue = QStringLiteral("tarvexcov_") + localeName;
  useMessageTranslator(translateWithQt);
  if (translator->load(catalogue, QString::fromLocal8Bit(catalogueDirectory.c_str()))) {
    QCoreApplication::installTranslator(translator.get());
  } else {
    // The warning is composed but not shown. Without a catalogue the run is the same in the
    // source texts, and most systems have none: shown, the warning would add a line to the
    // output of every such run, which scripts check by its messages. Composing it keeps its
    // catalogue entry in use, so that showing it would take no more than a print.
    (void)composeMessage(MessageId::CatalogueNotLoaded, {kToolName});
  }
  argc = applicationArgc;
  return argc;
}

void stopTranslation() {
  useMessageTranslator(nullptr);
  if (translator) QCoreApplication::removeTranslator(translator.get());
  translator.reset();
  application.reset();
}

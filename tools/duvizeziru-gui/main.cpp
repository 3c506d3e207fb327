// duvizeziru-gui: the desktop converter.
#include <QApplication>
#include <QCommandLineParser>
#include <QSettings>
#include <QTimer>

#include <duvizeziru/core/lifecycle.h>

#include "conversion_runner.h"
#include "main_window.h"
#include "profile_catalogue.h"
#include "queue_model.h"
#include "screenshot.h"
#include "settings_panel.h"

namespace {

// Empty strings and a job count of 0 mean that the option was not given, and main then leaves the
// saved setting alone.
struct Options {
  QStringList files;
  QString profile, folder, screenshot;
  int jobs = 0;
  bool start = false;
};

Options parse(QApplication& app) {
  QCommandLineParser parser;
  parser.setApplicationDescription(QApplication::translate(
      "main", "Converts video and audio files with the DuVizezIru engine: add files, pick a profile, start."));
  parser.addHelpOption();
  parser.addVersionOption();
  parser.addPositionalArgument("files", QApplication::translate("main", "Files or folders to add to the queue."),
                               "[files...]");
  QCommandLineOption profile("profile", QApplication::translate("main", "Output profile (see duvizeziru profiles)."),
                             "name");
  QCommandLineOption folder("output-folder", QApplication::translate("main", "Folder the outputs go to."), "folder");
  QCommandLineOption jobs("jobs", QApplication::translate("main", "Conversions at once (default: half the cores)."),
                          "count");
  QCommandLineOption start("start", QApplication::translate("main", "Start converting once the files are read."));
  QCommandLineOption screenshot(
      "screenshot",
      QApplication::translate("main", "Save a picture of the window to file while the queue converts, then quit."),
      "file");
  parser.addOptions({profile, folder, jobs, start, screenshot});
  // Does not return for --help, --version or an unknown option: it prints its text and ends the
  // program.
  parser.process(app);
  Options o;
  o.files = parser.positionalArguments();
  o.profile = parser.value(profile);
  o.folder = parser.value(folder);
  // A missing or non-numeric count becomes 0, the same as not giving the option.
  o.jobs = parser.value(jobs).toInt();
  // A screenshot is taken while the queue converts, so asking for one starts the queue too.
  o.start = parser.isSet(start) || parser.isSet(screenshot);
  o.screenshot = parser.value(screenshot);
  return o;
}

// Starts once every file given is read, so the queue runs in their order.
void startWhenRead(MainWindow& window) {
  // Looks every 50 ms whether files are still being probed. The window owns the timer, so it goes
  // with the window if that closes first.
  auto* poll = new QTimer(&window);
  QObject::connect(poll, &QTimer::timeout, &window, [&window, poll] {
    if (window.model()->probing() > 0) return;
    // The timer is still delivering its signal here, so it is deleted later, from the event loop.
    poll->deleteLater();
    window.action("start")->trigger();
  });
  poll->start(50);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // These names come before the QSettings object below, whose default constructor uses them to
  // find its storage.
  QApplication::setOrganizationName("DuVizezIru");
  QApplication::setApplicationName("duvizeziru-gui");
  QApplication::setApplicationVersion("0.1");
  const Options options = parse(app);
  ZeInitialiduVizezIru();

  ProfileCatalogue catalogue;
  // Declared before the window and therefore destroyed after it; the window keeps using the store.
  QSettings store;
  MainWindow window(catalogue, store);
  // Starts from the saved settings and replaces only what the command line names.
  OutputSettings settings = window.settingsPanel()->settings();
  if (!options.profile.isEmpty()) settings.profileName = options.profile;
  if (!options.folder.isEmpty()) settings.outputFolder = options.folder;
  window.settingsPanel()->setSettings(settings);
  if (options.jobs > 0) window.runner()->setParallel(options.jobs);
  window.show();
  if (!options.files.isEmpty()) window.addPaths(options.files);
  if (options.start) startWhenRead(window);
  if (!options.screenshot.isEmpty()) SaveScreenshotWhileConverting(window, options.screenshot);
  return app.exec();
}

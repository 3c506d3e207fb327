/*
 * Builds the converter's window and wires the queue model, conversion runner, log router, settings
 * panel and file panel together. Dialogs, drops and the command line add files through one method,
 * the actions drive the model and the runner, and signals from both refresh which actions are
 * enabled. A single selected row decides what the file panel edits and which log is shown;
 * otherwise the general log appears. Settings, window layout and the last dialog paths are kept in
 * a store owned by the caller, which must outlive the window.
 */
#include "main_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDockWidget>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTableView>
#include <QThread>
#include <QToolBar>

#include "conversion_runner.h"
#include "file_panel.h"
#include "input_types.h"
#include "log_router.h"
#include "profile_catalogue.h"
#include "progress_delegate.h"
#include "queue_model.h"
#include "settings_panel.h"

namespace {

// The macro only marks the text for the translation tools; the dialogs pass it through tr() when
// they open.
const char* const kPresetFilter = QT_TRANSLATE_NOOP("MainWindow", "Profile presets (*.zeprofile);;All files (*)");

// Asks about an existing output; nullopt skips the file.
std::optional<ZeOverwritePolicy> askAboutExisting(QWidget* parent, const QString& path) {
  QMessageBox box(QMessageBox::Question, MainWindow::tr("Output exists"),
                  MainWindow::tr("%1 exists already.").arg(path), QMessageBox::NoButton, parent);
  QPushButton* rename = box.addButton(MainWindow::tr("&Rename the new file"), QMessageBox::AcceptRole);
  QPushButton* overwrite = box.addButton(MainWindow::tr("&Overwrite"), QMessageBox::DestructiveRole);
  box.addButton(MainWindow::tr("&Skip this file"), QMessageBox::RejectRole);
  // Enter picks the choice that leaves the existing file untouched.
  box.setDefaultButton(rename);
  box.exec();
  if (box.clickedButton() == rename) return ZeOverwritePolicy::Rename;
  if (box.clickedButton() == overwrite) return ZeOverwritePolicy::Overwrite;
  // Escape and closing the box count as the button with the reject role, so they skip the file as
  // well.
  return std::nullopt;
}

}  // namespace

MainWindow::MainWindow(const ProfileCatalogue& catalogue, QSettings& store, QWidget* parent)
    : QMainWindow(parent), m_catalogue(catalogue), m_store(store) {
  setWindowTitle(tr("DuVizezIru converter"));
  setAcceptDrops(true);
  m_model = new QueueModel(catalogue, this);
  // Three text lines high at 16:9: a font height of 16 gives 48 by 85 logical pixels, or 96 by 170
  // on a screen with a pixel ratio of 2. The view's icon size in buildLayout works out to the same
  // logical box.
  const int thumbnailHeight = fontMetrics().height() * 3;
  // Thumbnails are decoded at the screen's pixel density.
  m_model->setThumbnailBox(QSize(thumbnailHeight * 16 / 9, thumbnailHeight) * devicePixelRatioF());
  // Created before any file is added, because it learns the input paths from the model's
  // rowsInserted signal.
  m_log = new LogRouter(m_model, this);
  m_runner = new ConversionRunner(m_model, m_log, this);
  // Set before buildActions, which fills the spin box from the runner's value.
  m_runner->setParallel(store.value("run/parallel", ConversionRunner::defaultParallel()).toInt());
  m_runner->setOverwriteQuestion([this](const QString& path) { return askAboutExisting(this, path); });
  buildLayout();
  buildActions();

  OutputSettings saved = LoadSettings(store);
  if (saved.profileName.isEmpty()) saved.profileName = catalogue.defaultName();
  m_settings->setSettings(saved);
  // Handed over directly, since the connection that forwards later changes is made only on the
  // next line.
  m_model->setOutputSettings(m_settings->settings());
  connect(m_settings, &SettingsPanel::changed, this, [this] { m_model->setOutputSettings(m_settings->settings()); });
  connect(m_runner, &ConversionRunner::stateChanged, this, &MainWindow::updateActions);
  connect(m_runner, &ConversionRunner::queueFinished, this, &MainWindow::onQueueFinished);
  // Lines for other rows are not lost: showLog reads them from the item once that row is selected.
  connect(m_model, &QueueModel::logAppended, this, [this](quint64 id, const QString& line) {
    if (id == m_file->row()) m_logView->appendPlainText(line);
  });
  // General lines are always stored, but appended to the view only while no single row is shown.
  connect(m_log, &LogRouter::generalMessage, this, [this](const QString& line) {
    m_generalLog << line;
    if (!m_file->row()) m_logView->appendPlainText(line);
  });
  // Must follow buildLayout, because setModel gives the view a new selection model. The file panel
  // is switched first, since showLog asks it which row to show; with two or more rows selected it
  // gets 0, which brings up the general log.
  connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    const QVector<quint64> ids = selectedIds();
    m_file->showRow(ids.size() == 1 ? ids.front() : 0);
    showLog();
    updateActions();
  });
  // Retry, cancel and remove depend on the states of the selected rows, so a change in the data
  // matters even when the selection stays the same.
  connect(m_model, &QueueModel::dataChanged, this, &MainWindow::updateActions);
  if (!catalogue.ok()) statusBar()->showMessage(catalogue.error());
  // Without a usable saved geometry, as on a first run, the window takes 80% of the screen's free
  // width and height.
  if (!restoreGeometry(store.value("window/geometry").toByteArray()) && screen())
    resize(screen()->availableGeometry().size() * 0.8);
  // Docks and tool bars are matched by object name, so they must exist before this call and keep
  // their names "log" and "queueBar" for a saved layout to apply.
  restoreState(store.value("window/state").toByteArray());
  updateActions();
}

// Conversions stop (keeping playable files) before the queue and the log
// they report to go.
MainWindow::~MainWindow() { delete m_runner; }

void MainWindow::buildLayout() {
  m_view = new QTableView(this);
  m_view->setModel(m_model);
  m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // The view does not take ownership of a delegate, so the view is passed as its parent to have it
  // deleted.
  m_view->setItemDelegateForColumn(QueueModel::ProgressColumn, new ProgressDelegate(m_view));
  m_view->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  m_view->verticalHeader()->hide();
  QHeaderView* header = m_view->horizontalHeader();
  header->setSectionResizeMode(QHeaderView::Interactive);
  // Progress takes the width left over, while the user can drag the other columns.
  header->setSectionResizeMode(QueueModel::ProgressColumn, QHeaderView::Stretch);
  const int character = fontMetrics().averageCharWidth();
  header->resizeSection(QueueModel::FileColumn, character * 40);
  header->resizeSection(QueueModel::LengthColumn, character * 9);
  header->resizeSection(QueueModel::TracksColumn, character * 28);
  header->resizeSection(QueueModel::OutputColumn, character * 28);
  m_view->setIconSize(QSize(fontMetrics().height() * 16 / 3, fontMetrics().height() * 3));
  m_view->setAccessibleName(tr("Queue"));
  m_view->setWordWrap(true);

  m_settings = new SettingsPanel(m_catalogue, this);
  m_file = new FilePanel(m_model, this);
  auto* lower = new QSplitter(Qt::Horizontal, this);
  auto* settingsScroll = new QScrollArea(lower);
  settingsScroll->setWidget(m_settings);
  // Lets the panel follow the width of the scroll area instead of staying at its own preferred
  // size.
  settingsScroll->setWidgetResizable(true);
  lower->addWidget(settingsScroll);
  lower->addWidget(m_file);
  auto* split = new QSplitter(Qt::Vertical, this);
  split->addWidget(m_view);
  split->addWidget(lower);
  split->setStretchFactor(0, 3);
  split->setStretchFactor(1, 2);
  // The splitter scales these numbers to the space it has, so only their 3:2 ratio counts. The
  // stretch factors keep a similar share when the window is resized later.
  split->setSizes({3000, 2000});
  setCentralWidget(split);

  m_logView = new QPlainTextEdit(this);
  m_logView->setReadOnly(true);
  m_logView->setAccessibleName(tr("Log"));
  auto* dock = new QDockWidget(tr("Log"), this);
  dock->setObjectName("log");
  dock->setWidget(m_logView);
  addDockWidget(Qt::BottomDockWidgetArea, dock);
  resizeDocks({dock}, {fontMetrics().height() * 6}, Qt::Vertical);
}

// Creates an action and registers it under its name, which is the key for the tool bar,
// updateActions and outside callers of action(). A repeated name would replace the earlier entry
// in the map.
template <class Receiver, class Slot>
QAction* MainWindow::addAction(const QString& name, const QString& text, const QKeySequence& keys,
                               Receiver* receiver, Slot slot) {
  auto* action = new QAction(text, this);
  action->setObjectName(name);
  action->setShortcut(keys);
  // The mnemonic mark is dropped for the tooltip: "Cancel a&ll" with its keys reads "Cancel all
  // (Ctrl+Shift+K)".
  action->setToolTip(QString("%1 (%2)").arg(QString(text).remove('&'), keys.toString(QKeySequence::NativeText)));
  connect(action, &QAction::triggered, receiver, slot);
  m_actions.insert(name, action);
  // Attaches the action to the window itself, so its shortcut does not depend on a menu or tool
  // bar. The class name is needed because the template above hides the base method.
  QMainWindow::addAction(action);
  return action;
}

// Needs the panels from buildLayout and the runner, as they receive some of the signals connected
// here.
void MainWindow::buildActions() {
  QMenu* file = menuBar()->addMenu(tr("&File"));
  file->addAction(addAction("addFiles", tr("&Add files…"), QKeySequence::Open, this, &MainWindow::addFilesDialog));
  file->addAction(addAction("addFolder", tr("Add &folder…"), QKeySequence(tr("Ctrl+Shift+O")), this,
                            &MainWindow::addFolderDialog));
  file->addAction(addAction("addDisc", tr("Add &DVD image…"), QKeySequence(tr("Ctrl+Shift+D")), this,
                            &MainWindow::addDiscDialog));
  file->addSeparator();
  file->addAction(addAction("loadPreset", tr("&Load preset…"), QKeySequence(tr("Ctrl+L")), this,
                            &MainWindow::loadPresetDialog));
  file->addAction(addAction("savePreset", tr("&Save preset…"), QKeySequence::Save, this,
                            &MainWindow::savePresetDialog));
  file->addAction(addAction("outputFolder", tr("&Output folder…"), QKeySequence(tr("Ctrl+Shift+F")), m_settings,
                            &SettingsPanel::chooseOutputFolder));
  file->addSeparator();
  // Quitting closes the window, so closeEvent still asks about running conversions and saves the
  // settings.
  file->addAction(addAction("quit", tr("&Quit"), QKeySequence::Quit, this, &QWidget::close));

  QMenu* queue = menuBar()->addMenu(tr("&Queue"));
  queue->addAction(addAction("start", tr("&Start"), QKeySequence(tr("Ctrl+Return")), this, &MainWindow::startQueue));
  queue->addAction(addAction("pause", tr("&Pause after current"), QKeySequence(tr("Ctrl+P")), this,
                             &MainWindow::pauseQueue));
  queue->addAction(addAction("cancel", tr("&Cancel selected"), QKeySequence(tr("Ctrl+K")), this,
                             &MainWindow::cancelSelected));
  queue->addAction(addAction("cancelAll", tr("Cancel a&ll"), QKeySequence(tr("Ctrl+Shift+K")), this,
                             &MainWindow::cancelAll));
  queue->addSeparator();
  queue->addAction(addAction("retry", tr("&Retry selected"), QKeySequence(tr("Ctrl+R")), this,
                             &MainWindow::retrySelected));
  queue->addAction(addAction("remove", tr("Re&move selected"), QKeySequence::Delete, this,
                             &MainWindow::removeSelected));
  queue->addAction(addAction("moveUp", tr("Move &up"), QKeySequence(tr("Ctrl+Up")), this, &MainWindow::moveUp));
  queue->addAction(addAction("moveDown", tr("Move do&wn"), QKeySequence(tr("Ctrl+Down")), this, &MainWindow::moveDown));

  QMenu* view = menuBar()->addMenu(tr("&View"));
  view->addAction(addAction("focusQueue", tr("Go to the &queue"), QKeySequence(tr("Alt+1")), this,
                            &MainWindow::focusQueue));
  view->addAction(addAction("focusSettings", tr("Go to the output &settings"), QKeySequence(tr("Alt+2")), this,
                            &MainWindow::focusSettings));
  view->addAction(addAction("focusLog", tr("Go to the &log"), QKeySequence(tr("Alt+3")), this, &MainWindow::focusLog));
  view->addAction(addAction("cutStart", tr("Cut starts at the preview"), QKeySequence(tr("Ctrl+[")), m_file,
                            &FilePanel::setCutStartHere));
  view->addAction(addAction("cutEnd", tr("Cut ends at the preview"), QKeySequence(tr("Ctrl+]")), m_file,
                            &FilePanel::setCutEndHere));

  QToolBar* bar = addToolBar(tr("Queue"));
  bar->setObjectName("queueBar");
  // The bar shows the same action objects as the menus, so enabling or disabling one changes both.
  // Each name must have been registered above, because the lookup yields null for an unknown one.
  for (const char* name : {"addFiles", "addFolder", "start", "pause", "cancel", "cancelAll", "retry", "remove"})
    bar->addAction(m_actions[name]);
  bar->addSeparator();
  auto* parallel = new QSpinBox(bar);
  parallel->setRange(1, std::max(1, QThread::idealThreadCount()));
  // Set before the connections below, so that filling in the value does not call the runner.
  parallel->setValue(m_runner->parallel());
  parallel->setAccessibleName(tr("Conversions at once"));
  auto* label = new QLabel(tr("At on&ce:"), bar);
  // The label's mnemonic, Alt+C, moves the focus to the spin box.
  label->setBuddy(parallel);
  bar->addWidget(label);
  bar->addWidget(parallel);
  // The spin box and the runner update each other. This does not go round in circles, because
  // setValue emits valueChanged only when the value differs.
  connect(parallel, &QSpinBox::valueChanged, m_runner, &ConversionRunner::setParallel);
  connect(m_runner, &ConversionRunner::parallelChanged, parallel, &QSpinBox::setValue);
}

// Returns null for an unknown name.
QAction* MainWindow::action(const QString& name) const { return m_actions.value(name); }

// The selection model promises no order, so the rows are sorted; updateActions relies on the first
// and last entries being the lowest and highest rows.
QVector<int> MainWindow::selectedRows() const {
  QVector<int> rows;
  for (const QModelIndex& index : m_view->selectionModel()->selectedRows()) rows << index.row();
  std::sort(rows.begin(), rows.end());
  return rows;
}

// Ids rather than row numbers, for work that must still find the same items after the queue has
// been reordered.
QVector<quint64> MainWindow::selectedIds() const {
  QVector<quint64> ids;
  for (int row : selectedRows()) ids << m_model->item(row)->id;
  return ids;
}

// An action is enabled as soon as one selected row allows it. With a converting and a waiting row
// selected, both cancel and remove are on, and removeSelected then leaves the converting one out.
void MainWindow::updateActions() {
  const QVector<int> rows = selectedRows();
  bool retryable = false, cancellable = false, removable = false;
  for (int row : rows) {
    const RowState state = m_model->item(row)->state;
    retryable |= IsRetryable(state);
    cancellable |= state == RowState::Converting || state == RowState::Waiting;
    removable |= state != RowState::Converting;
  }
  m_actions["retry"]->setEnabled(retryable);
  m_actions["cancel"]->setEnabled(cancellable);
  m_actions["remove"]->setEnabled(removable);
  // A selection that touches the top cannot move up, even if its other rows could: rows 0 and 3
  // disable the action. The bottom is handled the same way.
  m_actions["moveUp"]->setEnabled(!rows.isEmpty() && rows.front() > 0);
  m_actions["moveDown"]->setEnabled(!rows.isEmpty() && rows.back() < m_model->rowCount() - 1);
  m_actions["start"]->setEnabled(!m_runner->isRunning());
  m_actions["pause"]->setEnabled(m_runner->isRunning());
  // Tied to busy rather than running, because files already being converted carry on after a
  // pause.
  m_actions["cancelAll"]->setEnabled(m_runner->isBusy());
}

// Reloads the whole view for the file panel's current row, or the general log when there is no
// such item. Lines that arrive later are appended by the connections made in the constructor.
void MainWindow::showLog() {
  m_logView->clear();
  const QueueItem* item = m_model->itemById(m_file->row());
  m_logView->setPlainText((item ? item->log : m_generalLog).join('\n'));
}

void MainWindow::addPaths(const QStringList& paths) {
  // Counts what the model actually added, which can be fewer or more than the paths given, as a
  // folder may hold none or many.
  const int added = m_model->addFiles(paths).size();
  statusBar()->showMessage(added ? tr("Added %n file(s).", nullptr, added) : tr("No media files there."), 5000);
  updateActions();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  // Accepts whatever carries URLs; dropEvent then keeps only the local files, so dropping a web
  // link adds nothing.
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  QStringList paths;
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) paths << url.toLocalFile();
  if (paths.isEmpty()) return;
  event->acceptProposedAction();
  addPaths(paths);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // Answering anything but Yes, including closing the question, keeps the window open and saves
  // nothing. Accepting does not stop the conversions here: that happens when the destructor
  // deletes the runner.
  if (m_runner->isBusy() &&
      QMessageBox::question(this, tr("Conversions running"),
                            tr("Stop the running conversions? The files written so far are kept and play.")) !=
          QMessageBox::Yes) {
    event->ignore();
    return;
  }
  SaveSettings(m_store, m_settings->settings());
  m_store.setValue("run/parallel", m_runner->parallel());
  m_store.setValue("window/geometry", saveGeometry());
  m_store.setValue("window/state", saveState());
  event->accept();
}

void MainWindow::addFilesDialog() {
  // The three dialogs that add inputs share one remembered folder, so each opens where the last
  // one was used.
  const QStringList files = QFileDialog::getOpenFileNames(this, tr("Add files"), m_store.value("dialogs/input").toString(),
                                                          InputFileFilters().join(";;"));
  if (files.isEmpty()) return;
  m_store.setValue("dialogs/input", QFileInfo(files.front()).absolutePath());
  addPaths(files);
}

void MainWindow::addFolderDialog() {
  const QString folder = QFileDialog::getExistingDirectory(this, tr("Add a folder"), m_store.value("dialogs/input").toString());
  if (folder.isEmpty()) return;
  m_store.setValue("dialogs/input", folder);
  addPaths({folder});
}

void MainWindow::addDiscDialog() {
  const QStringList filters = InputFileFilters();
  const QString image = QFileDialog::getOpenFileName(this, tr("Add a DVD image"), m_store.value("dialogs/input").toString(),
                                                     filters.filter(tr("DVD images")).join(";;"));
  if (image.isEmpty()) return;
  m_store.setValue("dialogs/input", QFileInfo(image).absolutePath());
  addPaths({image});
}

// Rows being converted stay in the queue, even when they are part of the selection.
void MainWindow::removeSelected() {
  QVector<int> rows;
  for (int row : selectedRows())
    if (m_model->item(row)->state != RowState::Converting) rows << row;
  m_model->removeRows(rows);
  updateActions();
}

// The selected rows now have other positions, so whether they can move any further has to be
// worked out again.
void MainWindow::moveUp() { m_model->moveRows(selectedRows(), -1); updateActions(); }

void MainWindow::moveDown() { m_model->moveRows(selectedRows(), +1); updateActions(); }

void MainWindow::retrySelected() { m_runner->retry(selectedIds()); }

void MainWindow::startQueue() {
  // Passes the panel's current settings on once more, so that the run starts with what the panel
  // shows.
  m_model->setOutputSettings(m_settings->settings());
  m_runner->start();
  statusBar()->showMessage(tr("Converting…"));
}

void MainWindow::pauseQueue() {
  m_runner->pauseAfterCurrent();
  // Asked after the pause request: if the runner is still busy, there are files it has yet to
  // finish.
  statusBar()->showMessage(m_runner->isBusy() ? tr("Pausing after the files being converted.") : tr("Paused."));
}

void MainWindow::cancelSelected() {
  // The ids are collected once, before the first cancel, so changes to the queue or the selection
  // during the loop do not alter which rows are cancelled.
  for (quint64 id : selectedIds()) m_runner->cancel(id);
}

void MainWindow::cancelAll() {
  m_runner->cancelAll();
  statusBar()->showMessage(tr("Cancelled; the files written so far are kept."));
}

// Returns false with the reason in error. The comma expressions assign the message and then yield
// false as the result.
bool MainWindow::savePreset(const QString& path, QString& error) {
  const OutputSettings settings = m_settings->settings();
  const ZeCatalogueProfile* entry = m_catalogue.find(settings.profileName);
  if (!entry) return error = tr("Choose an output profile first."), false;
  const QByteArray blob = PresetBlob(*entry, settings, error);
  if (blob.isEmpty()) return false;
  QFile file(path);
  // Writes are buffered, so a full disk may show up only at the flush; without it the method could
  // report success for an incomplete file.
  if (!file.open(QIODevice::WriteOnly) || file.write(blob) != blob.size() || !file.flush())
    return error = tr("Cannot write %1: %2.").arg(path, file.errorString()), false;
  return true;
}

// Works on a local copy and changes the panel only after the file has been read, decoded and its
// profile found, so a failed load leaves the current settings as they were.
bool MainWindow::loadPreset(const QString& path, QString& error) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return error = tr("Cannot read %1: %2.").arg(path, file.errorString()), false;
  OutputSettings settings;
  if (!SettingsFromPreset(file.readAll(), m_settings->settings(), settings, error)) return false;
  if (!m_catalogue.find(settings.profileName))
    return error = tr("The preset's profile %1 is not in this catalogue.").arg(settings.profileName), false;
  m_settings->setSettings(settings);
  return true;
}

void MainWindow::savePresetDialog() {
  const QString path = QFileDialog::getSaveFileName(this, tr("Save preset"), m_store.value("dialogs/preset").toString(),
                                                    tr(kPresetFilter));
  if (path.isEmpty()) return;
  // Keeps the full path, not just the folder as for inputs, so the next preset dialog proposes the
  // same file. It is stored even if saving then fails.
  m_store.setValue("dialogs/preset", path);
  QString error;
  if (!savePreset(path, error)) QMessageBox::warning(this, tr("Preset not saved"), error);
}

void MainWindow::loadPresetDialog() {
  const QString path = QFileDialog::getOpenFileName(this, tr("Load preset"), m_store.value("dialogs/preset").toString(),
                                                    tr(kPresetFilter));
  if (path.isEmpty()) return;
  m_store.setValue("dialogs/preset", path);
  QString error;
  if (!loadPreset(path, error)) QMessageBox::warning(this, tr("Preset not loaded"), error);
}

void MainWindow::focusQueue() { m_view->setFocus(Qt::ShortcutFocusReason); }

void MainWindow::focusSettings() { m_settings->profilePicker()->setFocus(Qt::ShortcutFocusReason); }

void MainWindow::focusLog() { m_logView->setFocus(Qt::ShortcutFocusReason); }

void MainWindow::onQueueFinished(int done, int failed, int cancelled) {
  const QString message = tr("Queue done: %1 converted, %2 failed, %3 cancelled.").arg(done).arg(failed).arg(cancelled);
  // No timeout is given, so the message stays until another one replaces it.
  statusBar()->showMessage(message);
  if (QSystemTrayIcon::isSystemTrayAvailable() && QSystemTrayIcon::supportsMessages()) {
    // The tray icon is made on the first finished queue and reused afterwards. It must be visible
    // before it can show a message.
    if (!m_tray) {
      m_tray = new QSystemTrayIcon(windowIcon(), this);
      m_tray->show();
    }
    m_tray->showMessage(windowTitle(), message);
  }
  updateActions();
}

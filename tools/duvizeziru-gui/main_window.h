// The converter's window: the queue, the output settings, the chosen file's
// tracks and cut, the log pane, and an action with a shortcut for each
// thing the user can do.
#pragma once

#include <QMainWindow>

#include "output_settings.h"

class ConversionRunner;
class FilePanel;
class LogRouter;
class ProfileCatalogue;
class QAction;
class QPlainTextEdit;
class QSettings;
class QSystemTrayIcon;
class QTableView;
class QueueModel;
class SettingsPanel;

class MainWindow : public QMainWindow {
  Q_OBJECT
public:
  // Reads and later writes the user's settings through store.
  MainWindow(const ProfileCatalogue& catalogue, QSettings& store, QWidget* parent = nullptr);
  ~MainWindow() override;

  QueueModel* model() const { return m_model; }
  ConversionRunner* runner() const { return m_runner; }
  SettingsPanel* settingsPanel() const { return m_settings; }
  FilePanel* filePanel() const { return m_file; }
  QTableView* queueView() const { return m_view; }
  QAction* action(const QString& name) const;

  // Adds files and folders as a drop or the add dialogs do.
  void addPaths(const QStringList& paths);
  bool savePreset(const QString& path, QString& error);
  bool loadPreset(const QString& path, QString& error);

protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

private:
  void buildActions();
  void buildLayout();
  template <class Receiver, class Slot>
  QAction* addAction(const QString& name, const QString& text, const QKeySequence& keys, Receiver* receiver,
                     Slot slot);
  QVector<int> selectedRows() const;
  QVector<quint64> selectedIds() const;
  void updateActions();
  void showLog();
  void onQueueFinished(int done, int failed, int cancelled);

  void addFilesDialog();
  void addFolderDialog();
  void addDiscDialog();
  void removeSelected();
  void moveUp();
  void moveDown();
  void retrySelected();
  void startQueue();
  void pauseQueue();
  void cancelSelected();
  void cancelAll();
  void savePresetDialog();
  void loadPresetDialog();
  void focusQueue();
  void focusSettings();
  void focusLog();

  const ProfileCatalogue& m_catalogue;
  QSettings& m_store;
  QueueModel* m_model;
  LogRouter* m_log;
  ConversionRunner* m_runner;
  QTableView* m_view;
  SettingsPanel* m_settings;
  FilePanel* m_file;
  QPlainTextEdit* m_logView;
  QHash<QString, QAction*> m_actions;
  QStringList m_generalLog;
  QSystemTrayIcon* m_tray = nullptr;  // made when the first run ends
};

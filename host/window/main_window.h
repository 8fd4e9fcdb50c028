#pragma once

#include <QDialog>
#include <QIcon>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "host/process/prepared_runs.h"
#include "host/process/runner_service.h"
#include "host/registry/engine_registry.h"
#include "host/window/about_dialog.h"
#include "host/window/collator_text_collation.h"
#include "host/window/engine_table_dialog.h"
#include "host/window/page_text_files.h"
#include "host/window/status_line.h"
#include "host/window/window_settings.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace varnook {

class EngineLoading;
class FilterBar;
class RecentKeywords;
class RowActions;
class QtFdWatcher;
class ResultTableModel;
class ResultView;
class SearchCoordinator;
class UrlOpener;
class UserMessages;
class WindowRowSink;
class WindowSearchObserver;

// What the window is built with. Tests point it at fake engines and replace the message boxes
// and the opener; the program takes the defaults.
struct MainWindowOptions {
    // The engine folders, in order; empty: the default list (engine_folders.h).
    std::vector<std::filesystem::path> engineFolders;
    std::filesystem::path runnerPath;  // the engine runner, normally beside the program
    RunnerLimits limits;               // what each engine run may use
    std::filesystem::path probeCache;  // ProbeCache's file; empty: probe every plug-in
    // How long the engine files' probes may take, at start-up and at each reload.
    std::chrono::milliseconds engineLoadLimit = EngineRegistry::kBindTimeLimit;
    QString settingsFile;  // WindowSettings' file; empty: the user's configuration folder
    std::filesystem::path pageFolder;  // page-text files' folder; empty: userPageTextFolder()
    UserMessages* messages = nullptr;  // not owned; null: QMessageBox boxes
    UrlOpener* opener = nullptr;       // not owned; null: the desktop's default handler
    // What the window's lines on stderr open with: the name the program was called by.
    std::string program = "Varnook";
    // Runs made ahead of Find while the window is idle (prepared_runs.h).
    bool prepareRuns = true;
};

// The program's only window: engine chooser, keyword field, Find, the result list, "?" and the
// status line, laid out in dialog units. It opens at the dialog's size and may grow (the list
// takes the room). It hosts the search coordinator (Find, the progress tick) and carries out
// the result actions: open, the copies, the filter bar, merging rows of one address.
//
// The keyword and status texts are kept in the window and exchanged with their controls as a
// pair: readData() copies both controls into the texts, refreshData() writes both texts into
// the controls. Every status update is a refresh; it puts the keyword of the last Find back
// into the keyword field only while the field has not been changed since that Find, so text
// typed during a search is never lost.
class MainWindow : public QDialog {
    Q_OBJECT
public:
    explicit MainWindow(const MainWindowOptions& options, QWidget* parent = nullptr);
    ~MainWindow() override;

    void find();
    // The progress tick (every SearchCoordinator::kTickIntervalMs while a search runs).
    void progressTick();
    // The double-click action on the result list, and Return's there.
    void resultAction();
    // The "?" box.
    void showInformation();
    // The About box (context-menu entry and F1); window-modal, returns at once.
    void showAbout();
    // Stop (context-menu entry, Escape and Shift+Escape): ends the runs still going as stopped;
    // the rows in the list stay.
    void stop();
    // The per-engine table (the status line's engine field, its context-menu entry, Ctrl+I).
    void showEngineTable();
    // Each engine's time limit in seconds (0: none), remembered for the next start.
    void setEngineTimeLimit(int seconds);
    // One row per address (remembered).
    void setMergeAddresses(bool merge);
    // The filter bar (Ctrl+F).
    void openFilterBar();
    void clearRecentKeywords();
    // Reload engines (context-menu entry and F5), between searches only: scans the engine
    // folder again, so that new, changed and removed plug-ins and definitions count, and
    // refills the chooser, keeping its choice where that engine is still there. Returns at once;
    // the engines come in as their probes answer (loadEngines).
    void reloadEngines();
    // Engine files are still being probed (at start-up or since a reload).
    bool enginesLoading() const;

    // Closing the window (the close box, Ctrl+Q, a stop signal) ends every engine run at once.
    void done(int result) override;

    // For tests and the screenshot script.
    const EngineRegistry& registry() const { return m_registry; }
    RunnerService& runnerService() const { return *m_service; }
    ResultTableModel* resultModel() const { return m_model; }
    ResultView* resultView() const { return m_resultView; }
    QComboBox* chooser() const { return m_chooser; }
    QLineEdit* keywordEdit() const { return m_keywordEdit; }
    QPushButton* findButton() const { return m_findButton; }
    QPushButton* infoButton() const { return m_infoButton; }
    StatusLine* statusLabel() const { return m_statusLabel; }
    QTimer& progressTimer() { return m_progressTimer; }
    QAction* aboutAction() const { return m_aboutAction; }
    QAction* stopAction() const { return m_stopAction; }
    QAction* engineTableAction() const { return m_engineTableAction; }
    QAction* timeLimitAction() const { return m_timeLimitAction; }
    QAction* mergeAction() const { return m_mergeAction; }
    QAction* filterAction() const { return m_filterAction; }
    FilterBar* filterBar() const { return m_filterBar; }
    RecentKeywords& recentKeywords() const { return *m_recentKeywords; }
    RowActions& rowActions() const { return *m_rowActions; }
    // The actions of the list's row menu in menu order, in the groups its separators part.
    struct RowMenuGroups {
        QList<QAction*> rows;
        QList<QAction*> list;
        QList<QAction*> search;
        QList<QAction*> program;
    };
    RowMenuGroups rowMenuGroups() const;
    QAction* reloadAction() const { return m_reloadAction; }
    QPushButton* engineField() const { return m_engineField; }
    EngineTableDialog* engineTable() const { return m_engineTable; }
    AboutDialog* aboutDialog() const { return m_aboutDialog; }
    SearchCoordinator& coordinator() const { return *m_coordinator; }
    WindowSearchObserver& searchObserver() const { return *m_observer; }
    const QString& keywordText() const { return m_keywordText; }
    const QString& statusText() const { return m_statusText; }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The window's context-menu entries: stop, engine table, time limit, reload, about.
    void createWindowActions();
    // The list's model and columns, as the user last arranged them, and its row actions.
    void createResultList();
    // The coordinator and what it reports to: the row sink, the observer, the timers.
    void createSearch();
    void createControls();
    void createEngineField();
    // What the controls made by createControls do.
    void connectControls();
    void readData();
    void refreshData();
    // kAllEngines or a registry index for the chooser's text; nothing (after telling the user)
    // when typed text names no engine.
    std::optional<int> chosenEngine();
    void openPageText(const std::string& pageText);
    QAction* addWindowAction(const QString& text, const QKeySequence& key);
    void createListActions();
    void createKeyboardActions();
    void applyLayout();
    void placeEngineField();
    void showRowMenu(const QPoint& globalPos);
    void saveColumns();
    void askTimeLimit();
    // Scans the engine folders and starts binding them through the window's loop; the chooser
    // gains each engine as it binds (showBoundEngines), and once binding ends what was left out
    // goes to stderr and, in short, to the status line (takeLoadedEngines).
    void loadEngines();
    // A search's runs keep the engines they started with: the registry changes only while no
    // search runs, and whatever binding brought meanwhile is taken once the search ends.
    void showBoundEngines();
    void takeLoadedEngines();
    // Whether a search runs, and so keeps the registry as it is; binding's news then wait.
    bool searchHoldsEngines();
    void fillChooser();
    // Has the coordinator make runs ahead once the loop is free, unless a search or binding
    // is under way by then.
    void prepareRunsWhenIdle();
    // The engine field and the table from the coordinator's report; the refresh timer runs
    // while engines do.
    void refreshEngineReport();

    std::unique_ptr<UserMessages> m_ownedMessages;
    std::unique_ptr<UrlOpener> m_ownedOpener;
    UserMessages* m_messages;
    UrlOpener* m_opener;
    std::vector<std::filesystem::path> m_engineFolders;
    std::filesystem::path m_probeCache;
    std::chrono::milliseconds m_engineLoadLimit = EngineRegistry::kBindTimeLimit;
    std::string m_program;
    QIcon m_icon;

    // Controls, owned by the dialog.
    QPushButton* m_infoButton = nullptr;
    QLabel* m_chooserLabel = nullptr;
    QComboBox* m_chooser = nullptr;
    QLineEdit* m_keywordEdit = nullptr;
    QPushButton* m_findButton = nullptr;
    ResultView* m_resultView = nullptr;
    StatusLine* m_statusLabel = nullptr;
    QAction* m_aboutAction = nullptr;
    QAction* m_stopAction = nullptr;
    QAction* m_engineTableAction = nullptr;
    QAction* m_timeLimitAction = nullptr;
    QAction* m_reloadAction = nullptr;
    QPushButton* m_engineField = nullptr;  // on the status line, right
    FilterBar* m_filterBar = nullptr;
    RowActions* m_rowActions = nullptr;  // owned by the dialog
    QAction* m_mergeAction = nullptr;
    QAction* m_filterAction = nullptr;
    QAction* m_clearRecentAction = nullptr;
    QAction* m_keywordFocusAction = nullptr;
    QAction* m_quitAction = nullptr;
    RecentKeywords* m_recentKeywords = nullptr;  // owned by the keyword field
    QPointer<AboutDialog> m_aboutDialog;
    QPointer<EngineTableDialog> m_engineTable;
    WindowSettings m_settings;
    // The page-text results opened so far, removed with the window.
    PageTextFiles m_pageFiles;

    QString m_keywordText;
    QString m_statusText;
    // The keyword field changed since readData() by any hand but refreshData()'s: typing,
    // pasting, a completion.
    bool m_keywordChanged = false;
    bool m_refreshingKeyword = false;
    // Stop has asked the runs to finish: the status line says the search is over once the
    // last of them has completed.
    bool m_stopping = false;

    // The fork server, started with the window, binds the engines and starts every run.
    std::unique_ptr<RunnerService> m_service;
    // Runs made while the window is idle, one per engine, so that Find only hands out the
    // keyword; null when the options turn them off.
    std::unique_ptr<PreparedRuns> m_prepared;
    bool m_prepareAfterSearch = false;  // a search used them: make more once it is over
    // What searches use: the engines bound so far, then all of them once binding ends.
    EngineRegistry m_registry;
    std::unique_ptr<EngineLoading> m_loading;
    bool m_loadTaken = true;              // the last loading's outcome is in m_registry
    bool m_reloading = false;             // that loading is a reload: its end says so
    bool m_searchedWhileLoading = false;  // a search started before that loading ended
    bool m_bindingWaits = false;  // binding told of engines while a search held the registry
    CollatorTextCollation m_collation;
    ResultTableModel* m_model = nullptr;  // owned by the dialog
    // The coordinator uses the watcher, the sink and the observer; it goes first.
    QtFdWatcher* m_watcher = nullptr;  // owned by the dialog
    std::unique_ptr<WindowRowSink> m_rowSink;
    std::unique_ptr<WindowSearchObserver> m_observer;
    std::unique_ptr<SearchCoordinator> m_coordinator;
    QTimer m_progressTimer;
    QTimer m_reportTimer;  // the running engines' times in the table
};

}  // namespace varnook

#include "host/window/main_window.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStringList>

#include <algorithm>
#include <iostream>
#include <utility>

#include "host/registry/engine_folders.h"
#include "host/registry/engine_loading.h"
#include "host/registry/probe_cache.h"
#include "host/results/column_spec.h"
#include "host/search/search_coordinator.h"
#include "host/search/search_messages.h"
#include "host/window/about_dialog.h"
#include "host/window/control_characters.h"
#include "host/window/desktop_url_opener.h"
#include "host/window/dialog_font.h"
#include "host/window/dialog_units.h"
#include "host/window/engine_chooser.h"
#include "host/window/filter_bar.h"
#include "host/window/openable_address.h"
#include "host/window/qt_fd_watcher.h"
#include "host/window/qt_user_messages.h"
#include "host/window/recent_keywords.h"
#include "host/window/result_table_model.h"
#include "host/window/result_view.h"
#include "host/window/row_actions.h"
#include "host/window/status_line.h"
#include "host/window/text_convert.h"
#include "host/window/window_layout.h"
#include "host/window/window_row_sink.h"
#include "host/window/window_search_observer.h"
#include "host/window/window_texts.h"

// Resources compiled into a static library are registered by name, outside any namespace.
static void registerWindowResources() {
    Q_INIT_RESOURCE(varnook);
}

namespace varnook {
namespace {

QIcon applicationIcon() {
    registerWindowResources();
    QIcon icon;
    for (int size : {16, 32, 48, 64}) {
        icon.addFile(QStringLiteral(":/varnook/varnook-%1.png").arg(size), QSize(size, size));
    }
    return icon;
}

// How often the per-engine table's running times move on.
constexpr int kReportRefreshMs = 500;

// The caption of the window's own message boxes: the program's name (Varnook).
QString applicationName() {
    return QCoreApplication::applicationName();
}

}  // namespace

MainWindow::MainWindow(const MainWindowOptions& options, QWidget* parent)
    : QDialog(parent),
      m_ownedMessages(options.messages == nullptr ? std::make_unique<QtUserMessages>() : nullptr),
      m_ownedOpener(options.opener == nullptr ? std::make_unique<DesktopUrlOpener>() : nullptr),
      m_messages(options.messages != nullptr ? options.messages : m_ownedMessages.get()),
      m_opener(options.opener != nullptr ? options.opener : m_ownedOpener.get()),
      m_program(options.program),
      m_icon(applicationIcon()),
      m_settings(options.settingsFile.isEmpty() ? WindowSettings::userFile()
                                                : options.settingsFile),
      m_pageFiles(options.pageFolder.empty() ? userPageTextFolder() : options.pageFolder),
      m_service(std::make_unique<RunnerService>(options.runnerPath, options.limits)) {
    createControls();

    createWindowActions();
    createListActions();
    createKeyboardActions();

    setWindowIcon(m_icon);

    // The chooser's entries keep their registry index until the engines are reloaded, which
    // happens only between searches.
    m_engineFolders =
        options.engineFolders.empty() ? chooseEngineFolders({}) : options.engineFolders;
    m_probeCache = options.probeCache;
    m_engineLoadLimit = options.engineLoadLimit;
    m_service->startForkServer();
    m_watcher = new QtFdWatcher(this);
    if (options.prepareRuns) {
        m_prepared = std::make_unique<PreparedRuns>(*m_service, *m_watcher, m_engineLoadLimit);
    }
    loadEngines();

    createResultList();
    createSearch();

    setWindowTitle(mainWindowTitle());

    // Typing starts a keyword.
    m_keywordEdit->setFocus();
}

void MainWindow::createWindowActions() {
    // No window system menu exists to extend, so these entries sit in the window's context
    // menu, each with its key. Escape stops the search too (keyPressEvent), yet never closes.
    m_stopAction = addWindowAction(stopMenuText(), QKeySequence(Qt::SHIFT | Qt::Key_Escape));
    m_stopAction->setEnabled(false);
    connect(m_stopAction, &QAction::triggered, this, &MainWindow::stop);
    m_engineTableAction =
        addWindowAction(engineTableMenuText(), QKeySequence(Qt::CTRL | Qt::Key_I));
    connect(m_engineTableAction, &QAction::triggered, this, &MainWindow::showEngineTable);
    m_timeLimitAction = addWindowAction(timeLimitMenuText(), QKeySequence());
    connect(m_timeLimitAction, &QAction::triggered, this, &MainWindow::askTimeLimit);
    m_reloadAction = addWindowAction(reloadEnginesMenuText(), QKeySequence(Qt::Key_F5));
    connect(m_reloadAction, &QAction::triggered, this, &MainWindow::reloadEngines);
    m_aboutAction = addWindowAction(aboutMenuText(), QKeySequence(Qt::Key_F1));
    connect(m_aboutAction, &QAction::triggered, this, &MainWindow::showAbout);
}

void MainWindow::createResultList() {
    // The list's look is ResultView's; its columns come from the host's table, and the engine
    // column after them starts hidden. The user's last arrangement of them wins.
    m_model = new ResultTableModel(&m_collation, this);
    m_resultView->setResultModel(m_model);
    std::vector<ColumnSpec> columns = hostColumnTable();
    for (ColumnSpec& column : columns) {
        column.caption = coreText(resultColumnCaption(qtText(column.caption)));
    }
    columns.push_back(ColumnSpec{EngineColumn, coreText(engineColumnCaption()), 0, 0,
                                 12 * fontMetrics().averageCharWidth(), SortType::Text});
    m_model->addColumns(columns);
    m_resultView->applyColumnWidths(columns);
    m_resultView->setColumnHidden(EngineColumn, true);
    if (const QByteArray state = m_settings.columnState(); !state.isEmpty()) {
        m_resultView->restoreColumns(state);
    }
    m_model->setMerge(m_settings.mergeAddresses());
    m_rowActions = new RowActions(
        *m_resultView, *m_model, [this] { resultAction(); }, this);
}

void MainWindow::createSearch() {
    m_rowSink = std::make_unique<WindowRowSink>(*m_model, m_registry);
    m_observer = std::make_unique<WindowSearchObserver>(*m_messages);
    m_coordinator = std::make_unique<SearchCoordinator>(m_registry, *m_rowSink, *m_observer,
                                                        *m_service, *m_watcher);
    if (m_prepared) {
        m_coordinator->setPreparedRuns(m_prepared.get());
        if (m_loadTaken) {
            prepareRunsWhenIdle();  // every engine came from the probe cache
        }
    }
    m_progressTimer.setInterval(SearchCoordinator::kTickIntervalMs);
    connect(&m_progressTimer, &QTimer::timeout, this, &MainWindow::progressTick);
    m_coordinator->setRunTimeLimit(std::chrono::seconds(m_settings.timeLimitSeconds()));
    connect(m_observer.get(), &WindowSearchObserver::outcomeArrived, this,
            &MainWindow::refreshEngineReport);
    m_reportTimer.setInterval(kReportRefreshMs);
    connect(&m_reportTimer, &QTimer::timeout, this, &MainWindow::refreshEngineReport);
    refreshEngineReport();
}

MainWindow::~MainWindow() {
    m_progressTimer.stop();
    m_reportTimer.stop();
    // The coordinator first: ending its runs unwatches their descriptors.
    m_coordinator.reset();
    m_prepared.reset();
    m_observer.reset();
    m_rowSink.reset();
}

void MainWindow::loadEngines() {
    m_loading.reset();  // a reload while probes still run: they are killed
    m_loadTaken = false;
    m_searchedWhileLoading = false;
    m_loading =
        std::make_unique<EngineLoading>(m_engineFolders, *m_service, *m_watcher, m_probeCache,
                                        m_program, std::cerr, m_engineLoadLimit);
    m_loading->start({[this] { showBoundEngines(); }, [this] { takeLoadedEngines(); }});
    if (!m_loading->finished()) {
        showBoundEngines();  // what the cache knew at once
    }
}

bool MainWindow::enginesLoading() const {
    return !m_loadTaken;
}

bool MainWindow::searchHoldsEngines() {
    if (m_coordinator && !m_coordinator->allFinished()) {
        m_bindingWaits = true;  // refreshEngineReport brings it in once the search has ended
        return true;
    }
    return false;
}

void MainWindow::showBoundEngines() {
    if (m_loadTaken || searchHoldsEngines()) {
        return;
    }
    m_registry = EngineRegistry::listing(m_loading->boundSoFar());
    fillChooser();
}

void MainWindow::takeLoadedEngines() {
    if (m_loadTaken || !m_loading->finished() || searchHoldsEngines()) {
        return;
    }
    m_loadTaken = true;
    m_registry = m_loading->registry();
    QStringList leftOut;
    for (const BindFailure& failure : m_registry.failures()) {
        leftOut.append(QString::fromStdString(describeBindFailure(failure)));
    }
    // A search that ran meanwhile has the line: its end is what the user waits to read, and the
    // left-out engines stay on the line's tooltip and standard error.
    if (m_searchedWhileLoading) {
    } else if (!m_registry.failures().empty()) {
        const BindFailure& first = m_registry.failures().front();
        m_statusText = leftOutStatus(static_cast<int>(m_registry.failures().size()),
                                     QString::fromStdString(first.libraryPath.filename().string()),
                                     QString::fromStdString(bindFailureReason(first)));
        // Only the line: the keyword field keeps what the user typed.
        m_statusLabel->setText(m_statusText);
    } else if (m_reloading) {
        m_statusText = reloadedStatus(m_registry.count());
        m_statusLabel->setText(m_statusText);
    }
    m_reloading = false;
    m_statusLabel->setToolTip(leftOut.join(QLatin1Char('\n')));
    fillChooser();
    prepareRunsWhenIdle();
}

void MainWindow::prepareRunsWhenIdle() {
    if (!m_prepared) {
        return;
    }
    // Queued: what called this (the end of binding or of a search) is shown first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_coordinator && m_loadTaken && m_coordinator->allFinished()) {
                m_coordinator->prepareRuns();
            }
        },
        Qt::QueuedConnection);
}

void MainWindow::fillChooser() {
    // "All engines" is entry 0, so entry i + 1 is engine i.
    const QString chosen = m_chooser->currentText();
    m_chooser->clear();
    m_chooser->addItem(allEnginesText());
    for (int i = 0; i < m_registry.count(); ++i) {
        m_chooser->addItem(QString::fromStdString(m_registry.name(i)));
    }
    const int found = m_chooser->findText(chosen, Qt::MatchExactly | Qt::MatchCaseSensitive);
    m_chooser->setCurrentIndex(std::max(0, found));
    if (found < 0 && !m_loadTaken && !chosen.isEmpty()) {
        // The chosen engine may not have bound yet, and the list is refilled as engines bind:
        // the choice, or what is being typed, stays in the field until binding has ended.
        m_chooser->setEditText(chosen);
    }
}

void MainWindow::reloadEngines() {
    if (!m_coordinator->allFinished()) {
        return;  // the runs of a search keep the engines they started with
    }
    m_reloading = true;
    loadEngines();
}

void MainWindow::createControls() {
    setFont(dialogFont());
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    const DialogUnits units(font());
    // It opens at the dialog's own size and never gets smaller than that.
    setMinimumSize(baseWindowSize(units));
    resize(baseWindowSize(units));

    m_infoButton = new QPushButton(QStringLiteral("?"), this);
    m_chooserLabel = new QLabel(chooserLabelText(), this);

    m_chooser = new EngineChooser(this);
    m_chooser->setEditable(true);
    m_chooser->setInsertPolicy(QComboBox::NoInsert);
    // 112 dialog units is the chooser with its list dropped down.
    m_chooser->setMaxVisibleItems(std::max(1, units.y(112) / units.lineHeight() - 1));

    m_keywordEdit = new QLineEdit(this);
    m_recentKeywords = new RecentKeywords(*m_keywordEdit, m_settings);
    connect(m_recentKeywords, &RecentKeywords::keywordAccepted, this, &MainWindow::find);

    m_findButton = new QPushButton(findButtonText(), this);
    m_findButton->setDefault(true);

    m_resultView = new ResultView(this);
    m_filterBar = new FilterBar(this);

    m_statusLabel = new StatusLine(this);
    createEngineField();

    setTabOrder(m_chooser, m_keywordEdit);
    setTabOrder(m_keywordEdit, m_findButton);
    setTabOrder(m_findButton, m_resultView);
    setTabOrder(m_resultView, m_infoButton);
    applyLayout();
    connectControls();
}

void MainWindow::createEngineField() {
    // The engine field sits inside the status line, at its right end, so the status text and
    // the line keep their place; it takes no focus (Ctrl+I reaches the table from the keys).
    m_engineField = new QPushButton(m_statusLabel);
    m_engineField->setFlat(true);
    m_engineField->setFocusPolicy(Qt::NoFocus);
    m_engineField->setCursor(Qt::PointingHandCursor);
    connect(m_engineField, &QPushButton::clicked, this, &MainWindow::showEngineTable);
    m_statusLabel->setField(m_engineField);
}

void MainWindow::connectControls() {
    connect(m_keywordEdit, &QLineEdit::textChanged, this,
            [this] { m_keywordChanged = m_keywordChanged || !m_refreshingKeyword; });
    connect(m_findButton, &QPushButton::clicked, this, &MainWindow::find);
    connect(m_infoButton, &QPushButton::clicked, this, &MainWindow::showInformation);
    connect(m_resultView, &ResultView::doubleClickedAnywhere, this, &MainWindow::resultAction);
    connect(m_resultView, &ResultView::openRequested, this, &MainWindow::resultAction);
    connect(m_resultView, &ResultView::rowMenuRequested, this, &MainWindow::showRowMenu);
    connect(m_resultView, &ResultView::columnsChanged, this, &MainWindow::saveColumns);
    connect(m_filterBar, &FilterBar::filterChanged, this, [this](const QString& text) {
        m_model->setFilter(text);
        refreshEngineReport();
    });
    connect(m_filterBar, &FilterBar::closed, this, [this] {
        applyLayout();
        m_resultView->setFocus();
    });
}

void MainWindow::applyLayout() {
    const WindowLayout layout =
        layoutWindow(DialogUnits(font()), size(), m_filterBar->isVisibleTo(this));
    m_infoButton->setGeometry(layout.info);
    m_chooserLabel->setGeometry(layout.chooserLabel);
    m_chooser->setGeometry(layout.chooser);
    m_keywordEdit->setGeometry(layout.keyword);
    m_findButton->setGeometry(layout.find);
    m_resultView->setGeometry(layout.list);
    m_filterBar->setGeometry(layout.filterBar);
    m_statusLabel->setGeometry(layout.status);
    placeEngineField();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    applyLayout();
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    // A dialog closes on Escape, and with this window every row would go without a question:
    // Escape meant for a menu or a list that had just closed must cost nothing. Here it only
    // stops the search.
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        stop();
        return;
    }
    QDialog::keyPressEvent(event);
}

void MainWindow::readData() {
    m_keywordText = m_keywordEdit->text();
    m_keywordChanged = false;
    m_statusText = m_statusLabel->text();
}

void MainWindow::refreshData() {
    // Text typed since Find is the user's next keyword, not a stale copy to correct.
    if (!m_keywordChanged) {
        m_refreshingKeyword = true;
        m_keywordEdit->setText(m_keywordText);
        m_refreshingKeyword = false;
    }
    m_statusLabel->setText(m_statusText);
}

std::optional<int> MainWindow::chosenEngine() {
    const auto engineOf = [](int entry) {
        return entry == 0 ? SearchCoordinator::kAllEngines : entry - 1;
    };
    const QString text = m_chooser->currentText();
    const int current = m_chooser->currentIndex();
    if (current >= 0 && m_chooser->itemText(current) == text) {
        return engineOf(current);
    }
    // Typed text: the entry it names exactly, else no search at all.
    const int named = m_chooser->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (named >= 0) {
        m_chooser->setCurrentIndex(named);
        return engineOf(named);
    }
    m_messages->inform(this, applicationName(), unknownEngineMessage(text));
    return std::nullopt;
}

void MainWindow::find() {
    const std::optional<int> engine = chosenEngine();
    if (!engine) {
        return;
    }
    readData();
    // Refused before the list is cleared: nothing is lost for a keyword that was never sent.
    if (const auto unsendable = unpairedSurrogate(m_keywordText)) {
        m_messages->inform(this, applicationName(), unsendableKeywordMessage(*unsendable));
        return;
    }
    switch (m_coordinator->find(coreText(m_keywordText), *engine)) {
        case FindResult::Started:
            m_stopping = false;
            m_prepareAfterSearch = true;
            m_searchedWhileLoading = m_searchedWhileLoading || !m_loadTaken;
            m_progressTimer.start();  // a running timer restarts with a full period
            m_recentKeywords->remember(m_keywordText);
            // What the line said belonged to the search just ended; this one has said nothing.
            m_statusText.clear();
            refreshData();
            break;
        case FindResult::EmptyKeyword:
            m_messages->inform(this, applicationName(),
                               QString::fromStdString(emptyKeywordMessage()));
            break;
        case FindResult::NoSuchEngine:
            m_messages->inform(this, applicationName(),
                               unknownEngineMessage(m_chooser->currentText()));
            break;
        case FindResult::Unsendable:
            m_messages->inform(this, applicationName(),
                               unsendableKeywordMessage(m_coordinator->refusedCharacter()));
            break;
    }
    refreshEngineReport();
}

void MainWindow::progressTick() {
    const ProgressTick tick = m_coordinator->tick();
    m_statusText = QString::fromStdString(tick.status);
    refreshData();
    if (tick.complete) {
        m_progressTimer.stop();
    }
    refreshEngineReport();
}

void MainWindow::stop() {
    if (m_coordinator->stop() == 0) {
        return;
    }
    m_stopping = true;
    refreshEngineReport();
}

void MainWindow::refreshEngineReport() {
    if (m_stopping && m_coordinator->allFinished()) {
        // The status line says that the search is over as soon as the stopped runs have
        // ended, not up to five seconds later. Queued: this may run inside the completion of
        // a run, which the tick forgets.
        m_stopping = false;
        QMetaObject::invokeMethod(this, &MainWindow::progressTick, Qt::QueuedConnection);
    }
    if (m_bindingWaits && m_coordinator->allFinished()) {
        // What binding brought during the search, now that it is over. Queued, as above.
        m_bindingWaits = false;
        QMetaObject::invokeMethod(
            this,
            [this] {
                showBoundEngines();
                takeLoadedEngines();
            },
            Qt::QueuedConnection);
    }
    if (m_prepareAfterSearch && m_coordinator->allFinished()) {
        m_prepareAfterSearch = false;
        prepareRunsWhenIdle();
    }
    const SearchReport& report = m_coordinator->report();
    const SearchTally tally = report.tally();
    QString fieldText = tallyText(tally);
    if (!m_model->display().showsAll()) {
        fieldText += shownRowsText(m_model->rowCount(), m_model->totalRows());
    }
    m_engineField->setText(fieldText);
    placeEngineField();
    m_stopAction->setEnabled(tally.running > 0);
    m_reloadAction->setEnabled(tally.running == 0);
    if (m_engineTable) {
        m_engineTable->model().setRows(report.rows());
    }
    if (tally.running > 0 && !m_reportTimer.isActive()) {
        m_reportTimer.start();
    } else if (tally.running == 0) {
        m_reportTimer.stop();
    }
}

void MainWindow::placeEngineField() {
    // At the status line's right end, whatever its text and the line's width.
    const QSize hint = m_engineField->sizeHint();
    m_engineField->setGeometry(m_statusLabel->width() - hint.width() - 1, 1, hint.width(),
                               m_statusLabel->height() - 2);
    m_statusLabel->update();  // the message's room changed with the field
}

void MainWindow::showEngineTable() {
    if (!m_engineTable) {
        m_engineTable = new EngineTableDialog(this);
        m_engineTable->setAttribute(Qt::WA_DeleteOnClose);
    }
    refreshEngineReport();
    m_engineTable->show();
    m_engineTable->raise();
    m_engineTable->activateWindow();
}

void MainWindow::setEngineTimeLimit(int seconds) {
    m_settings.setTimeLimitSeconds(seconds);
    // The next search takes it; runs already going keep the limit they started with.
    m_coordinator->setRunTimeLimit(std::chrono::seconds(m_settings.timeLimitSeconds()));
}

void MainWindow::askTimeLimit() {
    QInputDialog box(this);
    box.setWindowTitle(applicationName());
    box.setLabelText(timeLimitQuestion());
    box.setInputMode(QInputDialog::IntInput);
    box.setIntRange(0, WindowSettings::kMaxTimeLimitSeconds);
    box.setIntValue(m_settings.timeLimitSeconds());
    if (box.exec() == QDialog::Accepted) {
        setEngineTimeLimit(box.intValue());
    }
}

QAction* MainWindow::addWindowAction(const QString& text, const QKeySequence& key) {
    auto* action = new QAction(text, this);
    action->setShortcut(key);
    action->setShortcutContext(Qt::WindowShortcut);
    addAction(action);
    return action;
}

void MainWindow::resultAction() {
    if (m_model->rowCount() == 0) {
        m_statusText = emptyListStatus();
        refreshData();
        return;
    }
    const int row = m_resultView->selectionMark();
    if (row < 0) {
        m_statusText = noSelectionStatus();
        refreshData();
        return;
    }
    const std::string kind = m_model->cellText(row, KindColumn);
    const std::string address = m_model->cellText(row, AddressColumn);
    if (kind != "0") {
        openPageText(address);
        return;
    }
    const QString text = qtText(address);
    if (holdsControlCharacter(text)) {
        QGuiApplication::clipboard()->setText(withoutControlCharacters(text));
        m_statusText = controlCharacterStatus(row);
        refreshData();
        return;
    }
    const std::optional<QString> target = openableAddress(text);
    if (target) {
        m_opener->open(*target);  // a refusal by the desktop is not reported
    }
    QGuiApplication::clipboard()->setText(text);
    m_statusText = target ? copiedStatus(row) : notOpenedStatus(row);
    refreshData();
}

void MainWindow::openPageText(const std::string& pageText) {
    const WrittenPage page = m_pageFiles.write(pageText);
    const QString path = QFile::decodeName(page.path.c_str());
    if (!page) {
        m_messages->inform(this, applicationName(),
                           pageFileErrorMessage(path, QString::fromStdString(page.failure)));
        return;
    }
    m_opener->open(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded));
}

void MainWindow::showInformation() {
    m_messages->inform(this, applicationName(), informationText());
}

void MainWindow::showAbout() {
    if (m_aboutDialog) {
        m_aboutDialog->raise();
        m_aboutDialog->activateWindow();
        return;
    }
    m_aboutDialog = new AboutDialog(m_icon, this);
    m_aboutDialog->setAttribute(Qt::WA_DeleteOnClose);
    m_aboutDialog->open();
}

void MainWindow::done(int result) {
    saveColumns();
    m_progressTimer.stop();
    m_reportTimer.stop();
    // Out of sight first: the runs get their grace to finish (killed after it), and nothing
    // of them is shown any more.
    hide();
    m_coordinator->finishAll();
    QDialog::done(result);
}

void MainWindow::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    menu.addAction(m_stopAction);
    menu.addAction(m_engineTableAction);
    menu.addAction(m_timeLimitAction);
    menu.addAction(m_reloadAction);
    menu.addAction(m_clearRecentAction);
    menu.addSeparator();
    menu.addAction(m_aboutAction);
    menu.exec(event->globalPos());
}

void MainWindow::createListActions() {
    m_filterAction = addWindowAction(filterMenuText(), QKeySequence(Qt::CTRL | Qt::Key_F));
    connect(m_filterAction, &QAction::triggered, this, &MainWindow::openFilterBar);
    m_mergeAction = new QAction(mergeMenuText(), this);
    m_mergeAction->setCheckable(true);
    m_mergeAction->setChecked(m_settings.mergeAddresses());
    connect(m_mergeAction, &QAction::toggled, this, &MainWindow::setMergeAddresses);
    m_clearRecentAction = new QAction(clearRecentMenuText(), this);
    connect(m_clearRecentAction, &QAction::triggered, this, &MainWindow::clearRecentKeywords);
}

void MainWindow::createKeyboardActions() {
    // Keys only, as in a browser: back to the keyword from anywhere in the window, ready to be
    // typed over.
    m_keywordFocusAction = addWindowAction(QString(), QKeySequence(Qt::CTRL | Qt::Key_L));
    m_keywordFocusAction->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_L), QKeySequence(Qt::Key_F6)});
    connect(m_keywordFocusAction, &QAction::triggered, this, [this] {
        m_keywordEdit->setFocus(Qt::ShortcutFocusReason);
        m_keywordEdit->selectAll();
    });
    // Escape no longer closes the window; this key does, besides the close box.
    m_quitAction = addWindowAction(QString(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(m_quitAction, &QAction::triggered, this, &QWidget::close);
}

MainWindow::RowMenuGroups MainWindow::rowMenuGroups() const {
    return {
        .rows = m_rowActions->actions(),
        .list = {m_filterAction, m_mergeAction},
        .search = {m_stopAction, m_engineTableAction, m_timeLimitAction, m_reloadAction,
                   m_clearRecentAction},
        .program = {m_aboutAction},
    };
}

void MainWindow::showRowMenu(const QPoint& globalPos) {
    QMenu menu(this);
    const RowMenuGroups groups = rowMenuGroups();
    menu.addActions(groups.rows);
    menu.addSeparator();
    menu.addActions(groups.list);
    menu.addSeparator();
    menu.addActions(groups.search);
    menu.addSeparator();
    menu.addActions(groups.program);
    menu.exec(globalPos);
}

void MainWindow::setMergeAddresses(bool merge) {
    m_model->setMerge(merge);
    if (m_mergeAction->isChecked() != merge) {
        m_mergeAction->setChecked(merge);
    }
    m_settings.setMergeAddresses(merge);
    refreshEngineReport();
}

void MainWindow::openFilterBar() {
    m_filterBar->open();
    applyLayout();
}

void MainWindow::clearRecentKeywords() {
    m_recentKeywords->clear();
}

void MainWindow::saveColumns() {
    m_settings.setColumnState(m_resultView->horizontalHeader()->saveState());
}

}  // namespace varnook

#include "host/window/main_window.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStringList>

#include <algorithm>
#include <iostream>

#include "host/registry/probe_cache.h"
#include "host/results/column_spec.h"
#include "host/search/search_coordinator.h"
#include "host/search/search_messages.h"
#include "host/window/about_dialog.h"
#include "host/window/desktop_url_opener.h"
#include "host/window/dialog_font.h"
#include "host/window/dialog_units.h"
#include "host/window/openable_address.h"
#include "host/window/qt_fd_watcher.h"
#include "host/window/qt_user_messages.h"
#include "host/window/result_table_model.h"
#include "host/window/result_view.h"
#include "host/window/text_convert.h"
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
      m_icon(applicationIcon()),
      m_settings(options.settingsFile),
      m_service(std::make_unique<RunnerService>(options.runnerPath, options.limits)) {
    createControls();

    // No window system menu exists to extend, so these entries sit in the window's context
    // menu, each with its key. Escape closes the window; Shift+Escape only stops the search.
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

    setWindowIcon(m_icon);

    // The chooser's entries keep their registry index until the engines are reloaded, which
    // happens only between searches.
    m_engineFolder = options.engineFolder.empty() ? engineFolder() : options.engineFolder;
    m_probeCache = options.probeCache;
    m_service->startForkServer();
    loadEngines();

    // The list's look is ResultView's; its columns come from the host's table.
    m_model = new ResultTableModel(&m_collation, this);
    m_resultView->setResultModel(m_model);
    const std::vector<ColumnSpec> columns = hostColumnTable();
    m_model->addColumns(columns);
    m_resultView->applyColumnWidths(columns);

    m_watcher = new QtFdWatcher(this);
    m_rowSink = std::make_unique<WindowRowSink>(*m_model);
    m_observer = std::make_unique<WindowSearchObserver>(*m_messages);
    m_coordinator = std::make_unique<SearchCoordinator>(m_registry, *m_rowSink, *m_observer,
                                                        *m_service, *m_watcher);
    m_progressTimer.setInterval(SearchCoordinator::kTickIntervalMs);
    connect(&m_progressTimer, &QTimer::timeout, this, &MainWindow::progressTick);
    m_coordinator->setRunTimeLimit(std::chrono::seconds(m_settings.timeLimitSeconds()));
    connect(m_observer.get(), &WindowSearchObserver::outcomeArrived, this,
            &MainWindow::refreshEngineReport);
    m_reportTimer.setInterval(kReportRefreshMs);
    connect(&m_reportTimer, &QTimer::timeout, this, &MainWindow::refreshEngineReport);
    refreshEngineReport();

    setWindowTitle(mainWindowTitle());

    // The focus starts on the first control in tab order.
    m_chooser->setFocus();
}

MainWindow::~MainWindow() {
    m_progressTimer.stop();
    m_reportTimer.stop();
    // The coordinator first: ending its runs unwatches their descriptors.
    m_coordinator.reset();
    m_observer.reset();
    m_rowSink.reset();
}

void MainWindow::loadEngines() {
    m_registry = EngineRegistry();
    if (m_probeCache.empty()) {
        m_registry.load(m_engineFolder, *m_service);
    } else {
        ProbeCache cache(m_probeCache);
        m_registry.load(m_engineFolder, *m_service, &cache);
        cache.save();
    }
    QStringList leftOut;
    for (const BindFailure& failure : m_registry.failures()) {
        const std::string line = describeBindFailure(failure);
        std::cerr << ("Varnook: " + line + '\n') << std::flush;
        leftOut.append(QString::fromStdString(line));
    }
    if (!m_registry.failures().empty()) {
        const BindFailure& first = m_registry.failures().front();
        m_statusText = leftOutStatus(static_cast<int>(m_registry.failures().size()),
                                     QString::fromStdString(first.libraryPath.filename().string()),
                                     QString::fromStdString(bindFailureReason(first)));
        // Only the line: the keyword field keeps what the user typed.
        m_statusLabel->setText(m_statusText);
    }
    m_statusLabel->setToolTip(leftOut.join(QLatin1Char('\n')));

    // "All engines" is entry 0, so entry i + 1 is engine i.
    const QString chosen = m_chooser->currentText();
    m_chooser->clear();
    m_chooser->addItem(QStringLiteral("全部引擎"));
    for (int i = 0; i < m_registry.count(); ++i) {
        m_chooser->addItem(QString::fromStdString(m_registry.name(i)));
    }
    m_chooser->setCurrentIndex(
        std::max(0, m_chooser->findText(chosen, Qt::MatchExactly | Qt::MatchCaseSensitive)));
}

void MainWindow::reloadEngines() {
    if (!m_coordinator->allFinished()) {
        return;  // the runs of a search keep the engines they started with
    }
    loadEngines();
    if (m_registry.failures().empty()) {
        m_statusText = reloadedStatus(m_registry.count());
        m_statusLabel->setText(m_statusText);
    }
}

void MainWindow::createControls() {
    setFont(dialogFont());
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    const DialogUnits units(font());
    setFixedSize(units.x(438), units.y(300));

    m_infoButton = new QPushButton(QStringLiteral("?"), this);
    m_infoButton->setGeometry(units.rect(4, 8, 11, 12));

    m_chooserLabel = new QLabel(QStringLiteral("引擎选择"), this);
    m_chooserLabel->setGeometry(units.rect(15, 10, 33, 8));

    m_chooser = new QComboBox(this);
    m_chooser->setEditable(true);
    m_chooser->setInsertPolicy(QComboBox::NoInsert);
    // 87 x 112 is the chooser with its list dropped down; closed it is one line high.
    const QRect chooserRect = units.rect(49, 8, 87, 112);
    m_chooser->setGeometry(chooserRect.x(), chooserRect.y(), chooserRect.width(), units.y(13));
    m_chooser->setMaxVisibleItems(std::max(1, chooserRect.height() / units.lineHeight() - 1));

    m_keywordEdit = new QLineEdit(this);
    m_keywordEdit->setGeometry(units.rect(143, 7, 243, 14));

    m_findButton = new QPushButton(QStringLiteral("查找"), this);
    m_findButton->setGeometry(units.rect(392, 7, 42, 14));
    m_findButton->setDefault(true);

    m_resultView = new ResultView(this);
    m_resultView->setGeometry(units.rect(2, 28, 432, 252));

    m_statusLabel = new QLabel(this);
    m_statusLabel->setGeometry(units.rect(2, 283, 432, 13));
    m_statusLabel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_statusLabel->setTextFormat(Qt::PlainText);

    // The engine field sits inside the status line, at its right end, so the status text and
    // the line keep their place; it takes no focus (Ctrl+I reaches the table from the keys).
    m_engineField = new QPushButton(m_statusLabel);
    m_engineField->setFlat(true);
    m_engineField->setFocusPolicy(Qt::NoFocus);
    m_engineField->setCursor(Qt::PointingHandCursor);
    connect(m_engineField, &QPushButton::clicked, this, &MainWindow::showEngineTable);

    setTabOrder(m_chooser, m_keywordEdit);
    setTabOrder(m_keywordEdit, m_findButton);
    setTabOrder(m_findButton, m_resultView);
    setTabOrder(m_resultView, m_infoButton);

    connect(m_findButton, &QPushButton::clicked, this, &MainWindow::find);
    connect(m_infoButton, &QPushButton::clicked, this, &MainWindow::showInformation);
    connect(m_resultView, &ResultView::doubleClickedAnywhere, this, &MainWindow::resultAction);
}

void MainWindow::readData() {
    m_keywordText = m_keywordEdit->text();
    m_statusText = m_statusLabel->text();
}

void MainWindow::refreshData() {
    m_keywordEdit->setText(m_keywordText);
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
    switch (m_coordinator->find(toCp936(m_keywordText), *engine)) {
        case FindResult::Started:
            m_progressTimer.start();  // a running timer restarts with a full period
            break;
        case FindResult::EmptyKeyword:
            m_messages->inform(this, applicationName(), QString::fromUtf8(kEmptyKeywordMessage));
            break;
        case FindResult::NoSuchEngine:
            m_messages->inform(this, applicationName(),
                               unknownEngineMessage(m_chooser->currentText()));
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
    // The status line says at once that the search is over, not up to five seconds later.
    progressTick();
}

void MainWindow::refreshEngineReport() {
    const SearchReport& report = m_coordinator->report();
    const SearchTally tally = report.tally();
    m_engineField->setText(tallyText(tally));
    const QSize hint = m_engineField->sizeHint();
    const int height = m_statusLabel->height() - 2;
    m_engineField->setGeometry(m_statusLabel->width() - hint.width() - 1, 1, hint.width(), height);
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
    const ResultList& list = m_model->list();
    if (list.rowCount() == 0) {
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
    const std::string kind = list.cellText(row, 1);
    const std::string address = list.cellText(row, 2);
    if (kind != "0") {
        openPageText(address);
        return;
    }
    const QString text = fromCp936(address);
    const std::optional<QString> target = openableAddress(text);
    if (target) {
        m_opener->open(*target);  // a refusal by the desktop is not reported
    }
    QGuiApplication::clipboard()->setText(text);
    m_statusText = target ? copiedStatus(row) : notOpenedStatus(row);
    refreshData();
}

void MainWindow::openPageText(const std::string& pageText) {
    const QString path = QDir::current().absoluteFilePath(QStringLiteral("index.html"));
    QFile file(path);
    bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    if (written) {
        written = file.write(pageText.data(), static_cast<qint64>(pageText.size())) ==
                  static_cast<qint64>(pageText.size());
        written = file.flush() && written;
    }
    const QString reason = file.errorString();
    file.close();
    if (!written) {
        m_messages->inform(this, applicationName(), indexFileErrorMessage(path, reason));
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
    m_progressTimer.stop();
    m_reportTimer.stop();
    m_coordinator->endAll();
    QDialog::done(result);
}

void MainWindow::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    menu.addAction(m_stopAction);
    menu.addAction(m_engineTableAction);
    menu.addAction(m_timeLimitAction);
    menu.addAction(m_reloadAction);
    menu.addSeparator();
    menu.addAction(m_aboutAction);
    menu.exec(event->globalPos());
}

}  // namespace varnook

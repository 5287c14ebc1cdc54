/*
 * Runs the update check and serves the About box and the web links. Both check slots go through
 * runUpdateCheck, which fetches the dictionary, has it evaluated against the program's own
 * version, turns the result into a notice and opens the product page if the user accepts the
 * offer. The fetch blocks its caller in a nested event loop, so other code can run, and a quit can
 * begin, before it returns.
 */
#include "maincontroller.h"

#include "aids/aboutbox.h"
#include "aids/dialogs.h"
#include "app/mainwindow.h"
#include "app/preferences.h"
#include "app/programstate.h"
#include "document/serversettings.h"
#include "update/updatecheck.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QScreen>
#include <QTimer>
#include <QUrl>

namespace {

enum class FetchOutcome {
    Answer,
    NoAnswer,
    // The wait was ended from outside (the program is quitting): nothing is reported.
    Interrupted,
};

struct Fetch {
    FetchOutcome outcome = FetchOutcome::NoAnswer;
    QByteArray body;
};

// Downloads the update dictionary, waiting in a local event loop so the windows keep painting while
// user input waits, as the check is meant to hold the program up. Only the bytes are kept; nothing of
// the answer is ever opened or run.
Fetch fetchUpdateDictionary(const QUrl &url, int timeoutMs)
{
    // The outcome starts as NoAnswer, so an early return counts as a failed check without setting
    // anything.
    Fetch fetch;
    if (!url.isValid() || (url.scheme() != u"http" && url.scheme() != u"https"))
        return fetch;

    QNetworkAccessManager network;
    QNetworkRequest request(url);
    // Follows redirects, but not from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("yrlmoh/%1").arg(QLatin1String(yrl::kVersion)));
    // The reply is a child of the local manager, so it is freed on each way out; what is needed
    // later has to be copied into fetch.
    QNetworkReply *reply = network.get(request);

    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    bool givenUp = false;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        givenUp = true;
        loop.quit();
    });
    // A server that sends far more than a dictionary is cut off instead of filling the memory.
    QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, [&](qint64 received, qint64 total) {
        // The total is -1 when the server announces no length, so the bytes received are tested as
        // well.
        if (received > yrl::kMaxUpdateDictionaryBytes || total > yrl::kMaxUpdateDictionaryBytes) {
            givenUp = true;
            loop.quit();
        }
    });
    // A quit ends the wait at once; the answer is then of no interest.
    if (ProgramState *state = ProgramState::current())
        QObject::connect(state, &ProgramState::quitStarted, &loop, &QEventLoop::quit);
    deadline.start(timeoutMs);
    // A quit() sent to the loop before exec() has no effect on it, so a reply already finished or
    // a quit already begun has to skip the wait.
    if (!reply->isFinished() && !Dialogs::quitting()) {
        ProgramState::NestedLoop waiting;
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }

    if (!reply->isFinished()) {
        // The deadline and the size limit set givenUp and a quit does not, which tells a failed
        // check from an interrupted one.
        fetch.outcome = givenUp ? FetchOutcome::NoAnswer : FetchOutcome::Interrupted;
        reply->abort();
        return fetch;
    }
    // Without an HTTP response the attribute is empty and reads as 0, which the range test below
    // turns down.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299)
        return fetch;
    // Reading one byte past the limit keeps an oversized body distinguishable from one that just
    // fits.
    fetch.body = reply->read(yrl::kMaxUpdateDictionaryBytes + 1);
    fetch.outcome = FetchOutcome::Answer;
    return fetch;
}

void openWebAddress(const QString &address)
{
    Dialogs::instance().openUrl(QUrl(address));
}

void runUpdateCheck(QWidget *parent, int timeoutMs, bool reporting)
{
    const QString ownVersion = QLatin1String(yrl::kVersion);
    const Fetch fetch = fetchUpdateDictionary(QUrl(Preferences::updateUrl()), timeoutMs);
    // Silent even for a check from the menu, since the program is on its way out.
    if (fetch.outcome == FetchOutcome::Interrupted)
        return;
    // Without an answer a default result goes on to updateNotice, which gets the reporting flag to
    // tell the silent check from the one asked for.
    const yrl::UpdateCheckResult result = fetch.outcome == FetchOutcome::Answer
                                              ? yrl::evaluateUpdateDictionary(fetch.body, ownVersion)
                                              : yrl::UpdateCheckResult{};
    const yrl::UpdateNotice notice = yrl::updateNotice(result, reporting, ownVersion);
    if (notice.beep)
        Dialogs::instance().beep();
    // An empty title means there is nothing to show.
    if (notice.title.isEmpty())
        return;
    const int answer = Dialogs::instance().alert(parent, notice.title, notice.message, notice.buttons);
    // Button 0 accepts the offer; -1, from a closed alert or a quit, opens nothing.
    if (notice.offersDownload && answer == 0)
        openWebAddress(Preferences::productUrl());
}

} // namespace

void MainController::connectUpdateActions()
{
    Ui::MainWindow &ui = o.mainWindow->ui;
    connect(ui.checkUpdateMenuItem, &QAction::triggered, this, &MainController::checkForUpdateAction);
    connect(ui.aboutMenuItem, &QAction::triggered, this, &MainController::showAboutBox);
    connect(ui.helpMenuItem, &QAction::triggered, this, &MainController::launchHelpURL);
    connect(ui.donateMenuItem, &QAction::triggered, this, &MainController::paypalDonate);
}

void MainController::checkForUpdate()
{
    runUpdateCheck(o.mainWindow, updateFetchTimeoutMs, false);
}

void MainController::checkForUpdateAction()
{
    runUpdateCheck(o.mainWindow, updateFetchTimeoutMs, true);
}

void MainController::showAboutBox()
{
    if (!aboutBox)
        aboutBox = new AboutBox(o.mainWindow);
    aboutBox->ui.appTitle->setText(QStringLiteral("Garvelon\n(Vozar)"));
    //: %1 is the program's version number, %2 the host name of the program's web site.
    aboutBox->ui.versionString->setText(tr("version %1\nCopyright \u00a9 the YRL Vozar developers, %2")
                                            .arg(QLatin1String(yrl::kVersion), Preferences::productHost()));
    aboutBox->ui.disclaimString->setText(
        tr("Medal of Honor: Allied Assault and its dedicated server vozar_lnxded are published by "
           "Electronic Arts. YRL Vozar is an independent program, neither made nor endorsed by them."));
    // Centres the box on each showing, in the area that panels leave free. With 1920x1080
    // available at (0, 0) and a 400x300 frame, the centre is (959, 539) and the top left corner
    // becomes (760, 390).
    if (const QScreen *screen = aboutBox->screen() ? aboutBox->screen() : QGuiApplication::primaryScreen()) {
        QRect frame = aboutBox->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        aboutBox->move(frame.topLeft());
    }
    aboutBox->show();
    // The box may already be open behind another window, where show() alone would change nothing.
    aboutBox->raise();
    aboutBox->activateWindow();
}

void MainController::launchHelpURL()
{
    openWebAddress(Preferences::productUrl());
}

void MainController::paypalDonate()
{
    openWebAddress(Preferences::donateUrl());
}

// vangbord: the desktop program.

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>
#include <QUrl>
#include <cstdio>
#include <cstring>
#include <memory>

#include "frame/theme.h"
#include "host/console.h"
#include "host/desktop_program.h"

namespace {

// Prints the time from the start of main() until the window has painted its first page (the
// log-in page or, with a stored session, the competition list) and quits: how start-up speed
// is measured.
class FirstPaint : public QObject {
  public:
    // Keeps references only: the timer and the window must outlive this filter, which main()
    // arranges by declaring it after the program, inside the same block.
    FirstPaint(const QElapsedTimer& started, const vb::AppFrame& window)
        : started_(started), window_(window) {}

  protected:
    // Installed on the application, so it sees every event of every object. It reacts only to the
    // first Paint aimed at the window's main widget, and seen_ stops later paints from queueing
    // more quits. The event is always passed on, so painting goes ahead.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !seen_ && window_.mainWidget() &&
            watched == window_.mainWidget()) {
            seen_ = true;
            // Let the whole window finish painting first.
            QTimer::singleShot(0, qApp, [this] {
                std::printf("first paint after %lld ms\n", static_cast<long long>(started_.elapsed()));
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    const QElapsedTimer& started_;
    const vb::AppFrame& window_;
    bool seen_ = false;
};

bool isWebsiteAddress(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && (url.scheme() == "http" || url.scheme() == "https") && !url.host().isEmpty();
}

// --help and --version only print: they must work where no display is.
bool onlyPrints(int argc, char** argv) {
    // Starts at 1 to skip the program path and compares whole arguments, so "--help=x" or a
    // combined short option does not count.
    for (int i = 1; i < argc; ++i)
        for (const char* option : {"-h", "--help", "--help-all", "-v", "--version", "-?"})
            if (std::strcmp(argv[i], option) == 0) return true;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    // Started first, so the time FirstPaint prints covers all start-up work below.
    QElapsedTimer started;
    started.start();
    vb::useParentConsole();
    const std::unique_ptr<QCoreApplication> application = onlyPrints(argc, argv)
                                                              ? std::make_unique<QCoreApplication>(argc, argv)
                                                              : std::make_unique<QApplication>(argc, argv);
    QCoreApplication& app = *application;
    QCoreApplication::setApplicationName(QStringLiteral("Vangbord"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VB_VERSION));

    QCommandLineParser options;
    options.setApplicationDescription(QStringLiteral("Vangbord: bank-angling competitions"));
    options.addHelpOption();
    options.addVersionOption();
    const QCommandLineOption profile(
        "profile", "The folder for settings, database and credentials (also VANGBORD_PROFILE).", "DIR");
    const QCommandLineOption site("site", "The website address used where none is stored.", "URL",
                                  QStringLiteral(VB_DEFAULT_SITE_URL));
    const QCommandLineOption quitAfterFirstPaint(
        "quit-after-first-paint", "Print the start-up time and quit once the first page is drawn.");
    options.addOptions({profile, site, quitAfterFirstPaint});
    // process() also ends the process on an unknown option. Past this line the print-only options
    // have exited, so the application object is a QApplication and the widget calls below apply.
    options.process(app);  // ends the process after --help and --version
    QApplication::setDesktopFileName(QStringLiteral("za.vangbord.desktop"));
    QApplication::setStyle(QStringLiteral("Fusion"));
    // A bad --site ends with status 2 before any profile or window is touched.
    if (!isWebsiteAddress(options.value(site))) {
        std::fprintf(stderr, "vangbord: --site wants an http:// or https:// address, not \"%s\"\n",
                     qPrintable(options.value(site)));
        return 2;
    }

    // Before the program's own palette replaces the platform's.
    const bool systemDark = vb::systemPrefersDark();
    vb::UpdaterSettings updates = vb::UpdaterSettings::builtIn();
    updates.installRoot =
        vb::Updater::installRootOf(QCoreApplication::applicationFilePath(), updates.version);
    // The new version starts once this one has ended and stored its last writes.
    QString restartWith;
    QStringList restartArguments;
    // Captures the locals above by reference, and they outlive exec(). Quitting here, rather than
    // starting the new program at once, lets the block below destroy the program first.
    updates.restart = [&](const QString& program, const QStringList& arguments) {
        restartWith = program;
        restartArguments = arguments;
        QCoreApplication::quit();
    };
    int status = 0;
    {
        vb::DesktopProgram program(vb::Profile::resolveFolder(options.value(profile)), options.value(site),
                                   systemDark, std::move(updates));
        FirstPaint firstPaint(started, program.window());
        // Without --quit-after-first-paint the filter is never installed and the program runs
        // until the user quits.
        if (options.isSet(quitAfterFirstPaint)) app.installEventFilter(&firstPaint);
        program.window().show();
        status = app.exec();
    }
    // A restart that cannot be started turns the exit status into 1, whatever exec() returned;
    // without a restart the status of exec() is returned.
    if (!restartWith.isEmpty() && !QProcess::startDetached(restartWith, restartArguments)) {
        std::fprintf(stderr, "vangbord: cannot start %s\n", qPrintable(restartWith));
        return 1;
    }
    return status;
}

// vangbord: the desktop program.

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QTimer>
#include <QUrl>
#include <cstdio>

#include "frame/theme.h"
#include "host/desktop_program.h"

namespace {

// Prints the time from the start of main() until the window has painted its first page (the
// log-in page or, with a stored session, the competition list) and quits: how start-up speed
// is measured.
class FirstPaint : public QObject {
  public:
    FirstPaint(const QElapsedTimer& started, const vb::AppFrame& window)
        : started_(started), window_(window) {}

  protected:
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

}  // namespace

int main(int argc, char** argv) {
    QElapsedTimer started;
    started.start();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vangbord"));
    QApplication::setApplicationVersion(QStringLiteral(VB_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("za.vangbord.desktop"));
    QApplication::setStyle(QStringLiteral("Fusion"));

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
    options.process(app);
    if (!isWebsiteAddress(options.value(site))) {
        std::fprintf(stderr, "vangbord: --site wants an http:// or https:// address, not \"%s\"\n",
                     qPrintable(options.value(site)));
        return 2;
    }

    // Before the program's own palette replaces the platform's.
    const bool systemDark = vb::systemPrefersDark();
    vb::DesktopProgram program(vb::Profile::resolveFolder(options.value(profile)), options.value(site),
                               systemDark);
    FirstPaint firstPaint(started, program.window());
    if (options.isSet(quitAfterFirstPaint)) app.installEventFilter(&firstPaint);
    program.window().show();
    return app.exec();
}

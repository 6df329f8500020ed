#pragma once
// Test-only: the desktop program as main() starts it (real store, credential storage,
// website client and window), on a throw-away profile folder, with helpers to find the
// widgets of the current page and to wait for what happens asynchronously.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>
#include <string>

#include "host/desktop_program.h"
#include "util/wait.h"

namespace vb::test {

class ProgramFixture {
  public:
    // `site`: the default website address of this run. `updates`: where updates come from
    // (by default the build's service, which tests do not run).
    explicit ProgramFixture(const std::string& site, bool systemPrefersDark = false,
                            UpdaterSettings updates = UpdaterSettings::builtIn())
        : site_(QString::fromStdString(site)),
          systemPrefersDark_(systemPrefersDark),
          updates_(std::move(updates)) {
        start();
    }

    ~ProgramFixture() { stop(); }

    // Ends the program and starts it again on the same profile folder. `starting` runs as
    // soon as the new program exists, before it has read its stored session.
    void restart(const std::function<void(AppServices&)>& starting = {}) {
        stop();
        start(starting);
    }

    AppServices& services() { return program_->services(); }
    AppFrame& window() { return program_->window(); }

    // The page in the main area once it is a T.
    template <class T>
    T* page() {
        T* found = nullptr;
        const bool shown = QTest::qWaitFor(
            [&] {
                found = qobject_cast<T*>(window().mainWidget());
                return found != nullptr;
            },
            20000);
        EXPECT_TRUE(shown) << "the main area never showed " << T::staticMetaObject.className();
        return found;
    }

    // A widget of the current page (or of the app bar) by its object name.
    template <class T = QWidget>
    T* find(const char* name, QWidget* in = nullptr) {
        T* found = (in ? in : window().mainWidget())->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // Logs in without the page (the log-in page has tests of its own) and waits for the pass
    // the new session starts.
    void logIn(const std::string& user, const std::string& password, const std::string& site) {
        waitFor(services().accounts.login(QString::fromStdString(site), QString::fromStdString(user),
                                          QString::fromStdString(password)));
        waitFor(services().sync.syncPass());
    }

  private:
    void stop() {
        // A running pass ends first, so that each test starts from a settled profile.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return services().sync.status().state != SyncStatus::State::syncing; }, 20000));
        // The credential storage finishes the jobs it was given (it runs them in order): a
        // keychain job destroyed while it runs crashes later in the event loop.
        Accounts& accounts = services().accounts;
        waitFor(accounts.writePublishSettings(accounts.readPublishSettings()));
        program_.reset();
        QApplication::processEvents();
    }
    void start(const std::function<void(AppServices&)>& starting = {}) {
        program_ = std::make_unique<DesktopProgram>(profile_.path(), site_, systemPrefersDark_, updates_);
        if (starting) starting(program_->services());
        program_->window().show();
        program_->window().activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&program_->window()));
        EXPECT_TRUE(QTest::qWaitFor([&] { return program_->window().mainWidget() != nullptr; }, 20000));
    }

    QTemporaryDir profile_;
    QString site_;
    bool systemPrefersDark_;
    UpdaterSettings updates_;
    std::unique_ptr<DesktopProgram> program_;
};

// Clicks a button as soon as it can be clicked (a widget added to a shown page is shown by
// the next turn of the event loop).
inline void click(QAbstractButton* button) {
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return button->isVisible() && button->isEnabled(); }, 5000))
        << button->objectName().toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
}

}  // namespace vb::test

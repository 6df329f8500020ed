#pragma once
// Test-only: the headless client run as a real process on a profile folder.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <string>

#include "model/json.h"

namespace vb::test {

struct ClientRun {
    int status = -1;  // exit code, or -1 when the process did not exit normally
    std::string out;
    std::string err;
    Json json() const {
        auto parsed = parseJson(out);
        return parsed ? *parsed : Json();
    }
};

// vangbord-cli (VB_CLI_EXE) with `--profile profile` and `args`.
inline ClientRun runClient(
    const QString& profile, const QStringList& args,
    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(VB_CLI_EXE, QStringList{"--profile", profile} + args);
    process.waitForFinished(180000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput().toStdString(), process.readAllStandardError().toStdString()};
}

}  // namespace vb::test

// File names between Qt's strings and the bytes the file system takes. The
// core keeps every name as those bytes, also when they are not valid UTF-8,
// which a QString cannot hold: such names never pass through one on their
// way in (command line, drops), and a QString made from them is for showing.
#pragma once

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

class QUrl;

namespace ui {

// A name Qt gives (a dialog's choice) as the file system's bytes.
std::string LocalFileName(const QString& name);
// A name for Qt to show or to hand to a dialog.
QString QtFileName(const std::string& name);
// The bytes of a dropped local file's path, straight from its URL's
// percent-encoding.
std::string DroppedFileName(const QUrl& url);

// The file names of the command line, as given.
struct TCommandLine {
    std::vector<std::string> Names;
    TCommandLine() = default;
    TCommandLine(std::vector<std::string> names) : Names(std::move(names)) {}
    // From Qt's strings, for callers that have only those.
    TCommandLine(const QStringList& names);
    // argv[1] .. argv[argc - 1], after the application object took its options.
    static TCommandLine FromArgv(int argc, char** argv);
};

}  // namespace ui

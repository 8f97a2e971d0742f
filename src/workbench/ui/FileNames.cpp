/*
 * Converts file names between QString and the byte form the core keeps. Dialog names go through
 * Qt's file-name encoding, while drops and argv keep their bytes as given.
 */
#include "workbench/ui/FileNames.h"

#include <QByteArray>
#include <QFile>
#include <QUrl>

namespace ui {

std::string LocalFileName(const QString& name) { return QFile::encodeName(name).toStdString(); }

QString QtFileName(const std::string& name) { return QFile::decodeName(QByteArray::fromStdString(name)); }

std::string DroppedFileName(const QUrl& url)
{
    // toLocalFile() decodes as UTF-8 and loses bytes that are not.
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
}

TCommandLine::TCommandLine(const QStringList& names)
{
    for (const QString& n : names) Names.push_back(LocalFileName(n));
}

TCommandLine TCommandLine::FromArgv(int argc, char** argv)
{
    TCommandLine c;
    // Starts at 1 to skip the program's own name.
    for (int i = 1; i < argc; ++i) c.Names.emplace_back(argv[i]);
    return c;
}

}  // namespace ui

// tessaro-stamp: stamps PDF documents from the command line with the same
// seal library, placed seals, settings and output folder as the application.
#include "cli/stampcommand.h"

#include <QCoreApplication>

#include <cstdio>

#include <unistd.h>

int main(int argc, char **argv)
{
    // The run log is echoed to standard output line by line; into a pipe or
    // a file it goes in large blocks (a terminal keeps line buffering).
    static char outputBuffer[1 << 16]; // glibc ignores the size without a buffer of our own
    if (!::isatty(STDOUT_FILENO))
        std::setvbuf(stdout, outputBuffer, _IOFBF, sizeof outputBuffer);
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Tessaro"));
    QCoreApplication::setApplicationName(QStringLiteral("Tessaro"));
    return StampCommand::run(QCoreApplication::arguments().mid(1));
}

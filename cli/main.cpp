// tessaro-stamp: stamps PDF documents from the command line with the same
// seal library, placed seals, settings and output folder as the application.
#include "cli/stampcommand.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Tessaro"));
    QCoreApplication::setApplicationName(QStringLiteral("Tessaro"));
    return StampCommand::run(QCoreApplication::arguments().mid(1));
}

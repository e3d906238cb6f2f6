#include "app/QtMain.h"
#include "app/RunMode.h"
#include "app/SaverScreens.h"

#include <QApplication>
#include <QIcon>
#include <QList>
#include <QScreen>
#include <QSharedPointer>
#include <QWindow>

namespace {

int runSaver(const QList<QScreen *> &screens)
{
    // Nothing to show on: end instead of running a loop with no window.
    if (screens.isEmpty())
        return 0;

    QList<QSharedPointer<QtMain>> windows;
    for (int index = 0; index < screens.size(); ++index) {
        QScreen *screen = screens.at(index);
        QSharedPointer<QtMain> window(new QtMain(index, screens.size()));
        windows.append(window);
        // Separate X screens all sit at (0, 0): the geometry alone cannot pick one.
        window->winId();
        window->windowHandle()->setScreen(screen);
        window->setGeometry(screen->geometry());
    }
    for (const QSharedPointer<QtMain> &window : qAsConst(windows))
        window->showFullScreen();
    return QApplication::exec();
}

int runConfiguration()
{
    QScopedPointer<QtRiver> view(new QtRiver(0, 1));
    view->show();
    return QApplication::exec();
}

}

int main(int argc, char **argv)
{
#ifdef Q_OS_WIN
    // The scene needs a desktop compatibility context, never OpenGL ES.
    QCoreApplication::setAttribute(Qt::AA_UseDesktopOpenGL);
#endif
    QApplication application(argc, argv);
#ifndef Q_OS_WIN
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/Corvane.ico")));
#endif
    const QStringList arguments = QCoreApplication::arguments();

    switch (selectRunMode(arguments)) {
    case RunMode::Saver:
        return runSaver(saverScreens(QGuiApplication::screens()));
    case RunMode::Preview:
    case RunMode::Configuration:
        break;
    }
    return runConfiguration();
}

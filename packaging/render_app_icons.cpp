/*
 * Renders the app icon at each size named on the command line and saves it as a PNG under the
 * theme folder, creating folders as needed.
 */
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QString>
#include <cstdio>

#include "assets/app_icon.h"

// Writes the program's icon, drawn by the same code as the window's, into an icon theme's folders:
// THEME_FOLDER/NxN/apps/nimbra.png for each size N given.
int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    const QStringList arguments = QGuiApplication::arguments();
    // Usage errors end with status 2, failed writes with 1.
    if (arguments.size() < 3) {
        std::fputs("usage: render_app_icons THEME_FOLDER SIZE...\n", stderr);
        return 2;
    }
    const QDir theme(arguments[1]);
    for (qsizetype i = 2; i < arguments.size(); ++i) {
        bool isNumber = false;
        const int pixels = arguments[i].toInt(&isNumber);
        if (!isNumber || pixels <= 0) {
            std::fprintf(stderr, "render_app_icons: '%s' is not a size in pixels\n",
                         qPrintable(arguments[i]));
            return 2;
        }
        // A size of 48 gives 48x48/apps/nimbra.png.
        const QString folder = QString("%1x%1/apps").arg(pixels);
        const QString path = theme.filePath(folder + "/nimbra.png");
        // The first failure stops the run; sizes already written stay.
        if (!theme.mkpath(folder) || !nimbra::assets::AppIconImage(pixels).save(path, "PNG")) {
            std::fprintf(stderr, "render_app_icons: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}

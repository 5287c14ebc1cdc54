// Draws the icon and badge pictures into the given resources folder.
#include "aids/badge.h"
#include "artwork.h"
#include "gifwriter.h"
#include "icnswriter.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>
#include <QTextStream>

#include <cstdio>

namespace {

bool writeFile(const QString &path, const QByteArray &bytes)
{
    if (bytes.isEmpty()) {
        QTextStream(stderr) << "cannot encode " << path << '\n';
        return false;
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        QTextStream(stderr) << "cannot write " << path << ": " << file.errorString() << '\n';
        return false;
    }
    QTextStream(stdout) << path << '\n';
    return true;
}

bool writePng(const QString &path, const QImage &image)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit()) {
        QTextStream(stderr) << "cannot write " << path << '\n';
        return false;
    }
    QTextStream(stdout) << path << '\n';
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: yrlartwork RESOURCES_FOLDER\n");
        return 2;
    }
    using namespace yrl::artwork;
    const QDir out(QString::fromLocal8Bit(argv[1]));
    bool ok = true;

    QList<QImage> icnsPictures;
    for (int size : {16, 32, 64, 128, 256, 512})
        icnsPictures.append(drawApplicationIcon(size));
    ok &= writeFile(out.filePath(QStringLiteral("yrlmoh_app.icns")), encodeIcns(icnsPictures));

    // The PNG copy is what the program shows when no icns reader is installed; at the canvas size it
    // gives the very same picture as the icns entry.
    const QImage canvasIcon = drawApplicationIcon(yrl::kIconCanvasSize);
    ok &= writePng(out.filePath(QStringLiteral("yrlmoh_app.png")), canvasIcon);

    for (int size : {16, 32, 48, 64, 128, 256}) {
        const QString path = QStringLiteral("icons/hicolor/%1x%1/apps/yrlmoh.png").arg(size);
        ok &= writePng(out.filePath(path), drawApplicationIcon(size));
    }

    // Badge edges are blended over the part of the icon they will sit on, as GIF has no soft alpha.
    const QImage behindBadge = canvasIcon.copy(yrl::kBadgeRect);
    for (int count = 1; count <= yrl::kMaxNumberedBadge; ++count) {
        const QString path = out.filePath(QStringLiteral("badge%1.gif").arg(count));
        ok &= writeFile(path, encodeGif(drawBadge(QString::number(count)), behindBadge));
    }
    const QString overPath = out.filePath(QStringLiteral("badge_over_40.gif"));
    ok &= writeFile(overPath, encodeGif(drawBadge(QStringLiteral("40+")), behindBadge));
    return ok ? 0 : 1;
}

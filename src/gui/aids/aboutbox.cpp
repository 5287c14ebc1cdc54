#include "aids/aboutbox.h"

#include "aids/badge.h"

#include <QPixmap>

AboutBox::AboutBox(QWidget *parent)
    : QDialog(parent)
{
    ui.setupUi(this);
    // The plain icon, never the badged one the window may be showing while a server runs.
    const QImage icon = yrl::plainApplicationIcon();
    if (!icon.isNull())
        ui.appIcon->setPixmap(QPixmap::fromImage(icon).scaled(96, 96, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

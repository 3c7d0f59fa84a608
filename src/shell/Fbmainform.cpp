#include "shell/Fbmainform.h"

#include "framework/app/Definitions.h"

TFBMain::TFBMain(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("TFBMain"));
    setWindowTitle(QString::fromUtf8(MakerShortName) + QStringLiteral(" - " TESSOR_PRODUCT " - " TESSOR_VERSION_TEXT));
    resize(1024, 700);
}

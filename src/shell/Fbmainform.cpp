#include "shell/Fbmainform.h"

#include "framework/utils/Versioninfo.h"

TFBMain::TFBMain(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("TFBMain"));
    setWindowTitle(QString::fromStdString(Utils::GetApplicationCaption("")));
    resize(1024, 700);
}

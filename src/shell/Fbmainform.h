#pragma once
#include <QMainWindow>

// The main window of the application.
class TFBMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TFBMain(QWidget* parent = nullptr);
};

#pragma once
// What the input file pages ask of the main window: the folder rows other panels built on
// these pages, the folder dialog, and the settings an edit here changes.
#include <array>
#include <string>

#include "model/Tessordefinitions.h"

class QBoxLayout;
class QFileDialog;
class QLineEdit;
class QObject;
class QPushButton;
class QWidget;

// A folder field with its browse button, in the row that holds them.
struct FolderRow {
    QLineEdit* field = nullptr;
    QPushButton* browse = nullptr;
    QBoxLayout* row = nullptr;
};

class FilePagesFrame {
public:
    virtual ~FilePagesFrame() = default;

    // The window: the owner of what the pages open.
    virtual QWidget& Owner() = 0;
    virtual bool RefusedWhileComputing(const std::string& command) = 0;
    // The index of the page shown.
    virtual int CurrentPage() const = 0;

    virtual tessor_parms_struct& MainParms() = 0;
    virtual void MarkModified() = 0;
    virtual double ProjectFileVersion() const = 0;

    // An edit of a setting kept on these pages, stored as the settings are.
    virtual void SettingEdited(QObject* sender) = 0;
    virtual QFileDialog& FolderDialog() = 0;
    // The output folder's row, then the database folder's.
    virtual std::array<FolderRow, 2> SharedFolderRows() const = 0;
    // The database folder follows the data folder while it is the same as the file folder.
    virtual void FollowDataFolder(const std::string& dataFolder) = 0;
};

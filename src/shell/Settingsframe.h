#pragma once
// What the settings panel asks of the main window: the sets it shows and stores, the page
// it opens, and the other panels' controls that follow its settings.
#include <string>

#include "compute/Computecontrols.h"
#include "model/Tessordefinitions.h"
#include "shell/Mainpage.h"

class QWidget;

class SettingsFrame {
public:
    virtual ~SettingsFrame() = default;

    // The window: the owner of what the panel opens, and the style its icons come from.
    virtual QWidget& Owner() = 0;
    virtual void ShowPage(MainPage page) = 0;

    virtual tessor_parms_struct& MainParms() = 0;
    virtual tessor_parms_struct& RmdParms() = 0;
    virtual ParameterSetLists CopyParameterSets() const = 0;
    virtual void TakeParameterSets(ParameterSetLists sets) = 0;
    virtual bool Loading() const = 0;
    virtual bool Modified() const = 0;
    virtual void SetModified(bool modified) = 0;
    virtual const std::string& ProjectPath() const = 0;

    // The input settings of every page into the main set.
    virtual void StoreInputSettings() = 0;
    // The movement-detection buttons of the tool bar shown or hidden.
    virtual void ShowRmdButtons(bool shown) = 0;
    // The data folder as its field holds it.
    virtual std::string DataFolderText() const = 0;
};
